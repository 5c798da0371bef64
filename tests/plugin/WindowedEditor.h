#pragma once

#include "EditorRig.h"
#include "support/MessageLoop.h"

namespace test
{
// The editor on the desktop in a window of its own, visible and focused; or held inside a parent component as
// every plug-in wrapper holds it, where key presses that no component has the focus for go to the parent and
// never reach the editor (a window of the editor's own gets them all the same).
struct WindowedEditor
{
    enum class Holder { ownWindow, wrapper };

    explicit WindowedEditor (EditorRig& r, Holder holder = Holder::ownWindow) : rig (r), editor (r.openEditor())
    {
        auto& window = holder == Holder::wrapper ? wrapper : static_cast<juce::Component&> (editor);
        if (holder == Holder::wrapper)
        {
            wrapper.setSize (editor.getWidth(), editor.getHeight());
            wrapper.addAndMakeVisible (editor);
        }
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        window.toFront (true);
        waitFor ([this]
        {
            auto* peer = editor.getPeer();
            if (peer != nullptr && ! peer->isFocused())
                editor.grabKeyboardFocus();
            return peer != nullptr && peer->isFocused();
        });
    }

    // The editor may have been closed meanwhile (rig.closeEditor), as a host closes it.
    ~WindowedEditor()
    {
        wrapper.removeAllChildren();
        if (wrapper.isOnDesktop())
            wrapper.removeFromDesktop();
        if (rig.editor.get() == &editor && editor.isOnDesktop())
            editor.removeFromDesktop();
    }

    bool press (const juce::KeyPress& key)
    {
        auto* peer = editor.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    juce::Component wrapper;
    EditorRig& rig;
    TavrinelEditor& editor;
};

inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace test
