/*
 * Draws an A/B selector as a raised segment sitting in a sunken well, and flips sides on each
 * mouse press. paint and segmentX share segmentWidth, so the highlight, accent bar and labels line
 * up.
 */
#include "kesh/ui/ABSwitch.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
namespace
{
// Half the width less one pixel, minus 4 for margins, never negative. A width of 101 gives 46.
float segmentWidth (int width) noexcept
{
    return std::max ((float) std::max (width - 1, 0) / 2.0f - 4.0f, 0.0f);
}
} // namespace

ABSwitch::ABSwitch() = default;
ABSwitch::~ABSwitch() = default;

float ABSwitch::segmentX (bool b, int width) noexcept
{
    // With a width of 101, A starts at 2.5 and B at 52.5, leaving a 4-pixel gap after A's right
    // edge at 48.5.
    return b ? segmentWidth (width) + 6.5f : 2.5f;
}

void ABSwitch::mouseDown (const juce::MouseEvent&)
{
    // The flip and the repaint request come before onChange, so the callback sees isB already set.
    isB = ! isB;
    repaint();
    if (onChange)
        onChange (isB);
}

void ABSwitch::paint (juce::Graphics& g)
{
    const float rw = (float) std::max (getWidth() - 1, 0);
    const float rh = (float) std::max (getHeight() - 1, 0);
    const float segW = segmentWidth (getWidth());
    const float segH = std::max (rh - 4.0f, 0.0f);
    const float sx = segmentX (isB, getWidth());

    drawInset (g, { 0.5f, 0.5f, rw, rh }, 5.0f, colours::well);
    drawSelectedSegment (g, { sx, 2.5f, segW, segH });

    const float barH = std::min (segH, 2.0f);
    g.setGradientFill (accentGradient ({ sx, rh - 1.5f }, { sx + segW, 2.5f }));
    g.fillRoundedRectangle (sx + 6.0f, rh - 1.5f - barH, std::max (segW - 12.0f, 0.0f), barH, 1.0f);

    const int w = juce::roundToInt (segW);
    const int h = juce::roundToInt (segH);
    g.setFont (font (13.0f, true));
    g.setColour (isB ? colours::textDim : colours::text);
    g.drawText ("A", juce::Rectangle<int> (2, 2, w, h), juce::Justification::centred, true);
    g.setColour (isB ? colours::text : colours::textDim);
    g.drawText ("B", juce::Rectangle<int> (juce::roundToInt (segW + 6.5f), 2, w, h), juce::Justification::centred, true);
}
} // namespace kesh::ui
