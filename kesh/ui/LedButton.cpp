/*
 * Draws and hit-tests a pill button with an LED, a caption and an optional arrow zone at its right
 * end. Every position comes from static functions of width and height alone, so painting, hover
 * tracking and press handling agree on where the arrow zone starts. The mouse handlers update
 * arrowHover and pressedOnArrow before passing the event to juce::Button.
 */
#include "kesh/ui/LedButton.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"

namespace kesh::ui
{
namespace
{
float spanOf (int size) noexcept
{
    return (float) std::max (size - 1, 0);
}

float arrowWidth (float rw, float rh) noexcept
{
    return std::min (rw, 1.15f * rh);
}

float ledRadius (float rh) noexcept
{
    return std::min (0.17f * rh, 4.2f);
}
} // namespace

LedButton::LedButton (const juce::String& name) : juce::Button (name)
{
    // Because clicks don't toggle, the LED changes only when the owner calls setToggleState, so a
    // press on the arrow zone never flips it.
    setClickingTogglesState (false);
}

LedButton::~LedButton() = default;

float LedButton::arrowZoneStart (int width, int height) noexcept
{
    const float rw = spanOf (width);
    // For 100 x 24 (spans 99 and 23) the arrow width is min(99, 26.45), so the zone starts at 0.5
    // + 99 - 26.45 = 73.05.
    return 0.5f + rw - arrowWidth (rw, spanOf (height));
}

bool LedButton::isOnArrow (bool hasArrow, int x, int width, int height) noexcept
{
    // A few pixels of slack left of the zone, so a press on the divider still opens the menu.
    return hasArrow && (float) x > arrowZoneStart (width, height) - 4.0f;
}

juce::Rectangle<float> LedButton::captionArea (int width, int height, bool hasArrow) noexcept
{
    const float rw = spanOf (width);
    const float rh = spanOf (height);
    // The caption starts past the LED. A span of 23 gives an LED radius of 3.91 and x0 = 11.5 +
    // 7.82 + 4.5 = 23.82.
    const float x0 = rh / 2.0f + 2.0f * ledRadius (rh) + 4.5f;

    if (hasArrow)
    {
        const float right = arrowZoneStart (width, height) - 2.0f;
        // On a button too narrow for both, left is clamped to right, so the width becomes zero
        // rather than negative.
        const float left = std::min (x0, right);
        return { left, 0.5f, right - left, rh };
    }

    // Without an arrow, 0.35 of the height is kept clear on the right. 100 x 24 gives 75.68 - 8.05
    // = 67.63.
    return { x0, 0.5f, std::max (std::max (rw + 0.5f - x0, 0.0f) - 0.35f * rh, 0.0f), rh };
}

void LedButton::mouseMove (const juce::MouseEvent& e)
{
    const bool over = isOnArrow (hasMenuArrow, e.x, getWidth(), getHeight());
    if (over != arrowHover)
    {
        arrowHover = over;
        repaint();
    }
    juce::Button::mouseMove (e);
}

void LedButton::mouseExit (const juce::MouseEvent& e)
{
    arrowHover = false;
    juce::Button::mouseExit (e);
}

void LedButton::mouseDown (const juce::MouseEvent& e)
{
    // This is recorded before the base handler, so the repaint for the press already knows where
    // it landed.
    pressedOnArrow = isOnArrow (hasMenuArrow, e.x, getWidth(), getHeight());
    juce::Button::mouseDown (e);
}

void LedButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float rw = spanOf (getWidth());
    const float rh = spanOf (getHeight());
    const juce::Rectangle<float> body (0.5f, 0.5f, rw, rh);

    // Pressing the arrow zone opens a menu rather than switching, so the body stays at rest.
    drawInset (g, body, rh / 2.0f, down && ! pressedOnArrow ? juce::Colour (0xff101114) : colours::well);

    if (highlighted && ! arrowHover)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
        g.fillRoundedRectangle (body, rh / 2.0f);
    }

    const float r = ledRadius (rh);
    drawLed (g, { 0.5f + rh / 2.0f + 2.0f, 0.5f + rh / 2.0f }, r, getToggleState(), ! isEnabled());

    if (hasMenuArrow)
        paintArrow (g, rw, rh, arrowZoneStart (getWidth(), getHeight()));

    const auto colour = getToggleState() ? colours::text : (isEnabled() ? colours::textMuted : colours::textDim);
    drawLabel (g, getButtonText(), captionArea (getWidth(), getHeight(), hasMenuArrow), juce::Justification::centred,
               std::min (0.42f * rh, 11.0f), colour, true);
}

void LedButton::paintArrow (juce::Graphics& g, float rw, float rh, float ax)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (juce::Rectangle<float> (ax - 1.0f, 0.25f * rh + 0.5f, 1.0f, rh / 2.0f));

    if (arrowHover || menuOpen)
    {
        const float zh = rh - 4.0f;
        juce::Path zone;
        // Only the right-hand corners are rounded, so the lit zone meets the divider with a
        // straight edge.
        zone.addRoundedRectangle (ax, 2.5f, (rw + 0.5f) - ax - 2.0f, zh, zh / 2.0f, zh / 2.0f, false, true, false, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (menuOpen ? 0x12 : 0x0b)));
        g.fillPath (zone);
    }

    const float cx = ax + arrowWidth (rw, rh) / 2.0f;
    const float cy = 0.5f + rh / 2.0f;
    const float s = std::min (0.13f * rh, 4.0f);
    // The sign of d flips the chevron to point up while the menu is open. A span of 23 gives s =
    // 2.99 and d = ±1.495.
    const float d = menuOpen ? -s / 2.0f : s / 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - s, cy - d);
    chevron.lineTo (cx, cy + d);
    chevron.lineTo (cx + s, cy - d);
    g.setColour (menuOpen || arrowHover ? colours::text : colours::textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace kesh::ui
