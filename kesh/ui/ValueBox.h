#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A value read-out: centred text in a sunken well that the user can double-click to type a new value into
// (losing focus commits the typed text, like Return).
class ValueBox : public juce::Label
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
} // namespace kesh::ui
