/*
 * Draws and drives the preset field: the side zones step to the previous or next preset and the
 * middle opens the list, each by calling the owner's callback. zoneAt splits the width into these
 * zones; mouseMove keeps hoverZone up to date for painting, and mouseDown uses the same split to
 * choose which callback to run. paint shortens the name with shownName so that a modified mark
 * stays visible.
 */
#include "kesh/ui/PresetField.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/Icon.h"

namespace kesh::ui
{
namespace
{
int sideZoneWidth (int width) noexcept
{
    // Each side zone is 30 pixels wide, or the whole width when the field is narrower.
    return std::min (30, width);
}
} // namespace

PresetField::PresetField() = default;
PresetField::~PresetField() = default;

PresetField::Zone PresetField::zoneAt (int x, int y, int width, int height) noexcept
{
    // With width 100: left covers x 0..29, right 70..99, middle the rest. With width 20 the left
    // zone covers everything, because it is tested first.
    const int zw = sideZoneWidth (width);
    // A y outside the height falls through to middle, even beside a side zone.
    const bool inHeight = y >= 0 && y < height;
    if (inHeight && x >= 0 && x < zw)
        return left;
    if (inHeight && x >= width - zw && x < width)
        return right;
    return middle;
}

juce::String PresetField::shownName (const juce::String& name, bool isModified, const juce::Font& f, float width)
{
    const juce::String mark = isModified ? " *" : "";
    if (f.getStringWidthFloat (name + mark) <= width)
        return name + mark;

    // Shortened at its end as JUCE shortens text, with the mark kept whole after the dots.
    const auto shortened = [&] (int keep) { return name.substring (0, keep).trimEnd() + "..." + mark; };
    int keep = name.length();
    // Drops one character at a time until the text fits. "Warm Pad *" might become "Warm Pa... *",
    // then "Warm... *" after trimEnd. At keep 0 only "..." and the mark remain, even if that is
    // still too wide.
    while (keep > 0 && f.getStringWidthFloat (shortened (keep)) > width)
        --keep;
    return shortened (keep);
}

bool PresetField::drawsDividers (int height) noexcept
{
    // True from a height of 14: there (14 - 1) - 5.5 = 7.5, and the divider from 6.5 to rh - 5.5
    // is 1 pixel tall. At 13 it would be 0.
    return (float) std::max (height - 1, 0) - 5.5f > 6.5f;
}

void PresetField::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.x, e.y, getWidth(), getHeight());
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
}

void PresetField::mouseExit (const juce::MouseEvent&)
{
    hoverZone = none;
    repaint();
}

void PresetField::mouseDown (const juce::MouseEvent& e)
{
    std::function<void()> callback;
    switch (zoneAt (e.x, e.y, getWidth(), getHeight()))
    {
        case left: callback = onPrev; break;
        case right: callback = onNext; break;
        case none:
        case middle: callback = onOpen; break;
    }

    // Called from a copy: the owner may replace the callbacks from inside one.
    if (callback)
        callback();
}

void PresetField::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float rw = (float) std::max (w - 1, 0);
    const float rh = (float) std::max (h - 1, 0);
    // The middle zone's hover fill spans x 31 to w - 31, just inside the side zones and their
    // dividers.
    const float innerW = (float) std::max (w - 62, 0);
    const float innerH = (float) std::max (h - 6, 0);
    const int zw = sideZoneWidth (w);

    drawInset (g, { 0.5f, 0.5f, rw, rh }, 5.0f, colours::well);

    if (hoverZone == middle)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
        g.fillRoundedRectangle (31.0f, 3.0f, innerW, innerH, 4.0f);
    }

    g.setColour (colours::text);
    g.setFont (fontFor (font (13.5f, false), displayName));
    // The name's box runs from x 53 to w - 53, so centring it centres the name in the whole field,
    // with room for the caret at w - 43.
    const float nameW = (float) std::max (w - 106, 0);
    drawText (g, shownName (displayName, modified, g.getCurrentFont(), nameW), juce::Rectangle<float> (53.0f, 3.0f, nameW, innerH),
              juce::Justification::centred, true);

    const float mx = innerW + 19.0f;
    const float my = innerH / 2.0f + 3.0f;
    juce::Path caret;
    caret.startNewSubPath (mx - 3.5f, my - 1.5f);
    caret.lineTo (mx, my + 2.0f);
    caret.lineTo (mx + 3.5f, my - 1.5f);
    g.setColour (colours::textMuted);
    g.strokePath (caret, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const float iconY = (float) (h - 14) / 2.0f;
    g.setColour (hoverZone == left ? colours::text : colours::textMuted);
    // Each 14-pixel icon is centred in its side zone and vertically in the field.
    drawIcon (g, Icon::previous, { (float) (zw - 14) / 2.0f, iconY, 14.0f, 14.0f }, 1.6f);
    g.setColour (hoverZone == right ? colours::text : colours::textMuted);
    drawIcon (g, Icon::next, { (float) (w - zw) + (float) (zw - 14) / 2.0f, iconY, 14.0f, 14.0f }, 1.6f);

    if (drawsDividers (h))
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (juce::Rectangle<float> ((float) zw, 6.5f, 1.0f, rh - 12.0f));
        g.fillRect (juce::Rectangle<float> ((float) (w - zw), 6.5f, 1.0f, rh - 12.0f));
    }
}
} // namespace kesh::ui
