#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A value read-out: centred text in a sunken well that the user can double-click to type a new value into
// (losing focus commits the typed text, like Return).
//
// While it is open, the box keeps the keyboard for its text editor. An embedded window under a window manager
// gets its own focus back late: the window manager focuses the host's window on the click that opens the box,
// and when the focus returns, JUCE hands it to the component that had it before that click without telling the
// text editor. Keys would then go elsewhere while the box still looks open.
class ValueBox : public juce::Label, private juce::FocusChangeListener
{
public:
    ValueBox();
    ~ValueBox() override;

    void paint (juce::Graphics& g) override;

    // Where the text is fitted: inside a 4-pixel margin left and right.
    static juce::Rectangle<int> textArea (int width, int height) noexcept;

    bool drawBackground = true;

    static constexpr float cornerRadius = 4.0f;

protected:
    // The typed text sits where the value was shown.
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor* textEditor) override;
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

private:
    // Gives the focus back to the open text editor when it was taken without the editor being told.
    void globalFocusChanged (juce::Component* focused) override;

    // The open text editor has been given the keyboard focus and not told that it lost it.
    bool editorHoldsFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
} // namespace kesh::ui
