#pragma once

#include "EditorRig.h"
#include "support/MessageLoop.h"

namespace test
{
// The editor on the desktop as a host shows it: its own window, visible, focused.
struct WindowedEditor
{
    explicit WindowedEditor (EditorRig& rig) : editor (rig.openEditor())
    {
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible (true);
        editor.toFront (true);
        waitFor ([this]
        {
            auto* peer = editor.getPeer();
            if (peer != nullptr && ! peer->isFocused())
                editor.grabKeyboardFocus();
            return peer != nullptr && peer->isFocused();
        });
    }

    ~WindowedEditor()
    {
        if (editor.isOnDesktop())
            editor.removeFromDesktop();
    }

    bool press (const juce::KeyPress& key)
    {
        auto* peer = editor.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    TavrinelEditor& editor;
};

inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace test
