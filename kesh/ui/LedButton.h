#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A pill-shaped on/off button with an LED and an upper-case caption. Optionally its right end is a drop-down
// arrow zone that the owner can treat as a separate target: it reads `pressedOnArrow` in onClick. A click only
// fires onClick; the owner sets the toggle state from its model.
class LedButton : public juce::Button
{
public:
    explicit LedButton (const juce::String& name);
    ~LedButton() override;

    bool hasMenuArrow = false;   // the right end is a drop-down arrow zone
    bool menuOpen = false;       // the owner's drop-down is open: the arrow points up, its zone is lit
    bool pressedOnArrow = false; // the last press landed in the arrow zone
    bool arrowHover = false;     // the mouse is over the arrow zone

    // Left edge of the arrow zone for a button of this size.
    static float arrowZoneStart (int width, int height) noexcept;
    // Whether a mouse x (integer, like JUCE's event positions) counts as on the arrow.
    static bool isOnArrow (bool hasArrow, int x, int width, int height) noexcept;
    // The caption's box, left of the arrow zone when there is one.
    static juce::Rectangle<float> captionArea (int width, int height, bool hasArrow) noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void paintArrow (juce::Graphics& g, float rw, float rh, float ax);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedButton)
};
} // namespace kesh::ui
