/*
 * Paints a button in up to three layers: a faint rounded backdrop while hovered or pressed, the
 * icon tinted by tintFor, and an optional caption to the icon's right. flash sets a flag and
 * starts the button's own timer, whose callback clears the flag and repaints. tintFor and
 * iconBoxFor are static and take every input as a parameter, so painting depends only on the
 * values passed in.
 */
#include "kesh/ui/IconButton.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
IconButton::IconButton (const juce::String& name, Icon iconToShow)
    : juce::Button (name), icon (iconToShow), captionColour (colours::warn)
{
}

IconButton::~IconButton() = default;

void IconButton::flash()
{
    flashing = true;
    repaint();
    startTimer (flashMs);
}

void IconButton::timerCallback()
{
    // Stopping the timer makes each flash a one-shot.
    stopTimer();
    flashing = false;
    repaint();
}

IconButton::Tint IconButton::tintFor (bool isFlashing, bool toggledOn, bool hasAccent, bool enabled, bool highlighted) noexcept
{
    if (isFlashing)
        return Tint::flashing;
    // A toggled-on accent button shows the gradient even while disabled, since that rule is
    // checked before the enabled one.
    if (toggledOn && hasAccent)
        return Tint::accent;
    if (! enabled)
        return Tint::disabled;
    return highlighted ? Tint::highlighted : Tint::resting;
}

juce::Rectangle<float> IconButton::iconBoxFor (float w, float h, bool hasCaption) noexcept
{
    const float m = std::min (w, h);
    const float pad = 0.24f * h;
    // The pad is 24% of the height. Without a caption, the square of the smaller side is centred:
    // width 100, height 30 gives a pad of 7.2, x = 35 + 7.2 = 42.2, and a 15.6 square. With a
    // caption the box starts at x 7.2.
    const float x = hasCaption ? pad : (w - m) / 2.0f + pad;
    // The width comes from the smaller side but the height from the full height, so a narrow
    // button gets a tall box; the icon still fits because iconTransform scales by the smaller
    // side.
    return { x, pad, std::max (m - 2.0f * pad, 0.0f), std::max (h - 2.0f * pad, 0.0f) };
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 0x17 : 0x0d)));
        // The backdrop is inset one pixel, with sizes clamped at zero for tiny buttons.
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 5.0f);
    }

    const auto box = iconBoxFor (w, h, caption.isNotEmpty());
    switch (tintFor (flashing, getToggleState(), accent, isEnabled(), highlighted))
    {
        case Tint::flashing: g.setColour (colours::neon); break;
        case Tint::accent: g.setGradientFill (accentGradient (box.getBottomLeft(), box.getTopRight())); break;
        case Tint::disabled: g.setColour (colours::textDim.withAlpha ((juce::uint8) 0x99)); break;
        case Tint::highlighted: g.setColour (colours::text); break;
        case Tint::resting: g.setColour (colours::textMuted); break;
    }
    drawIcon (g, icon, box, strokeWidth);

    if (caption.isNotEmpty())
    {
        const float m = std::min (w, h);
        g.setFont (font (11.0f, true).withExtraKerningFactor (0.06f));
        g.setColour (captionColour);
        // The caption takes everything right of the icon's m-wide square, with its edges rounded
        // to whole pixels.
        drawText (g, caption, juce::Rectangle<int> (juce::roundToInt (m), 0, juce::roundToInt (w - m), juce::roundToInt (h)).toFloat(),
                  juce::Justification::centredLeft, true);
    }
}
} // namespace kesh::ui
