#pragma once

#include "kesh/ui/Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A small square button showing a pictogram: tints on hover and press, shows the accent gradient while toggled
// on, and can flash briefly to confirm an action.
class IconButton : public juce::Button, private juce::Timer
{
public:
    enum class Tint
    {
        flashing,
        accent,
        disabled,
        highlighted,
        resting
    };

    IconButton (const juce::String& name, Icon icon);
    ~IconButton() override;

    // Shows the icon in neon for 420 ms (from the last flash).
    void flash();

    // Which colour rule paints the icon, in the order the rules apply.
    static Tint tintFor (bool flashing, bool toggledOn, bool accent, bool enabled, bool highlighted) noexcept;

    // The icon's box for a button of this size, with or without a caption beside it.
    static juce::Rectangle<float> iconBoxFor (float width, float height, bool hasCaption) noexcept;

    Icon icon;
    bool accent = true;
    bool flashing = false;
    float strokeWidth = 1.6f;
    juce::String caption;
    juce::Colour captionColour;

    static constexpr int flashMs = 420;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    // The button's own timer ends the flash: it goes with the button, where a pending one-shot callback would
    // outlive it and leak when the program or plug-in goes first.
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace kesh::ui
