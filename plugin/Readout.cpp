/*
 * Readout shows two numbers from a meter record that the audio thread keeps writing: the maximum
 * true peak since the last reset, and the RMS of the louder channel. Each paint reads the record
 * afresh. Between paints, refresh() is called once per tick and builds each row's text. It asks
 * for a repaint of only the number whose text or colour differs from what it last asked for. A
 * click, or resetTruePeak(), swaps a floor value into the record's maximum and repaints the whole
 * readout.
 */
#include "plugin/Readout.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <algorithm>

namespace
{
constexpr float silenceDb = -90.0f;
constexpr float resetDb = -120.0f;

// Numbers keep JUCE's crisp hinted digits; "-inf" is fitted to the pixel grid so the "i" keeps its dot apart.
void drawValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // Only "-inf" from levelText has letters, so every plain number takes JUCE's own text path.
    if (text.containsAnyOf ("abcdefghijklmnopqrstuvwxyz"))
        kesh::ui::drawTextOnPixelGrid (g, text, area, juce::Justification::centredRight, true);
    else
        g.drawText (text, area, juce::Justification::centredRight, true);
}
} // namespace

Readout::Readout (TavrinelEngine::Meter& m) : meter (m)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Maximum true peak since reset (dBTP) and realtime RMS (dBFS). Click to reset.");
}

Readout::~Readout() = default;

juce::String Readout::levelText (float db)
{
    // Written as a negated comparison, so NaN also shows as "-inf".
    if (! (db > silenceDb))
        return "-inf";
    // For example, -0.04 dB formats to "-0.0", which the next line turns into "0.0".
    const auto text = juce::String (db, 1);
    // A level just under 0 dB rounds to zero: no minus sign on it.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::Colour Readout::truePeakColour (float db) noexcept
{
    // Strictly above zero: 0.0 stays the normal text colour.
    return db > 0.0f ? kesh::ui::colours::red : kesh::ui::colours::text;
}

void Readout::mouseDown (const juce::MouseEvent&)
{
    // The audio thread raises the true peak concurrently.
    meter.maxTruePeakDb.exchange (resetDb);
    if (onReset)
        onReset();
    repaint();
}

// For example, 0.04 gives "0.0+" and 0.0 gives "0.0", so refresh repaints when only the colour
// flips.
juce::String Readout::truePeakKey (float db)
{
    // The text and its colour: 0.04 and 0.0 read alike but only one is red.
    return levelText (db) + (db > 0.0f ? "+" : "");
}

float Readout::liveRms() const noexcept
{
    // Relaxed loads: each channel is read alone, with no ordering between the two.
    return std::max (meter.rmsDbL.load (std::memory_order_relaxed), meter.rmsDbR.load (std::memory_order_relaxed));
}

juce::Rectangle<float> Readout::valueArea (int row, int height)
{
    // Two equal rows inside a 5-pixel margin at top and bottom. At height 50, rowHeight is 20, so
    // row 1's number sits at y 25, x 10, 44 wide.
    const float rowHeight = std::max ((float) height - 10.0f, 0.0f) / 2.0f;
    return { 10.0f, 5.0f + (float) row * rowHeight, 44.0f, rowHeight };
}

void Readout::refresh()
{
    const auto truePeak = truePeakKey (meter.maxTruePeakDb.load());
    const auto rms = levelText (liveRms());
    if (truePeak != requestedTruePeak)
        repaint (valueArea (0, getHeight()).getSmallestIntegerContainer().expanded (1));
    if (rms != requestedRms)
        repaint (valueArea (1, getHeight()).getSmallestIntegerContainer().expanded (1));
    // Stored even when unchanged, so the next tick compares against what was last asked for.
    requestedTruePeak = truePeak;
    requestedRms = rms;
}

void Readout::resetTruePeak()
{
    meter.maxTruePeakDb.exchange (resetDb);
    // The key for the floor is "-inf", so the next tick repaints the row only if the peak has
    // risen since.
    requestedTruePeak = truePeakKey (resetDb);
    repaint();
}

void Readout::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    kesh::ui::drawInset (g, { 0.0f, 0.0f, w, h }, 5.0f, kesh::ui::colours::well);

    const float t = meter.maxTruePeakDb.load();
    const float r = liveRms();

    const float rowHeight = std::max (h - 10.0f, 0.0f) / 2.0f;
    const juce::Rectangle<float> rows[] { { 0.0f, 5.0f, w, rowHeight }, { 0.0f, 5.0f + rowHeight, w, rowHeight } };

    g.setFont (kesh::ui::font (14.0f, true));
    g.setColour (truePeakColour (t));
    drawValue (g, levelText (t), valueArea (0, getHeight()));
    g.setColour (kesh::ui::colours::text);
    drawValue (g, levelText (r), valueArea (1, getHeight()));

    // Labels start at x 61 and leave a 10-pixel right margin; the width is clamped at zero for
    // narrow sizes.
    const float labelWidth = std::max (w - 71.0f, 0.0f);
    kesh::ui::drawLabel (g, "TP max", rows[0].withX (61.0f).withWidth (labelWidth), juce::Justification::centredLeft, 10.5f,
                         kesh::ui::colours::textMuted, false);
    kesh::ui::drawLabel (g, "RMS", rows[1].withX (61.0f).withWidth (labelWidth), juce::Justification::centredLeft, 10.5f,
                         kesh::ui::colours::textMuted, false);
}
