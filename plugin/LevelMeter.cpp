/*
 * Draws two level bars from a meter record that the audio thread fills. Each timer tick, advance()
 * eases the shown levels towards the record, builds a picture of them plus the live true peak, and
 * repaints only what differs from the last picture it asked for. paint() and changedArea() work
 * out the same geometry from the size (4 px side margins, 5 px top and bottom, a 3 px gap between
 * the bars), so a change to one must be made in the other too, or stale strips are left on screen.
 */
#include "plugin/LevelMeter.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"

#include <cmath>

namespace
{
constexpr float silenceDb = -90.0f;    // at and below: an empty bar and no lines
constexpr float resetDb = -120.0f;     // the records' floor
// Where 0 dB sits on the bar: the red overload fill starts here, and so does the faint white
// reference line.
constexpr float zeroDbFraction = 0.85f;
} // namespace

LevelMeter::LevelMeter (TavrinelEngine::Meter& m) : meter (m)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Fill: RMS. Bright line: peak. Thin line: maximum true peak since reset. Click to reset.");
}

LevelMeter::~LevelMeter() = default;

// Piecewise linear in dB, with slopes 0.05/30, 0.5/48 and 0.45/18 per dB. For example, -36 dB
// gives 0.05 + 24 * 0.5 / 48 = 0.3. Negative infinity falls into the last branch and is clamped to
// 0.
float LevelMeter::heightFraction (float d) noexcept
{
    if (std::isnan (d))
        return 0.0f;
    if (d >= -12.0f)
        return juce::jlimit (0.0f, 1.0f, 0.55f + (d + 12.0f) * 0.45f / 18.0f);
    if (d >= -60.0f)
        return 0.05f + (d + 60.0f) * 0.5f / 48.0f;
    return juce::jlimit (0.0f, 0.05f, (d + 90.0f) * 0.05f / 30.0f);
}

float LevelMeter::decay (float shown, float live, float step) noexcept
{
    // A shown level that is not finite (an infinite sample once) would never fall again: take the live one.
    if (shown < live || ! std::isfinite (shown))
        return live;
    // Worked step: a shown -10 dB against a live -20 dB with the RMS step of 0.9 gives -10.9, and
    // it reaches -20 after about eleven ticks.
    return std::max (shown - step, live);
}

void LevelMeter::stepShownLevels() noexcept
{
    // Plain relaxed loads: a level one block old only shows until the next frame.
    const float live[] { meter.rmsDbL.load (std::memory_order_relaxed), meter.rmsDbR.load (std::memory_order_relaxed),
                         meter.peakDbL.load (std::memory_order_relaxed), meter.peakDbR.load (std::memory_order_relaxed) };
    for (size_t i = 0; i < shownLevels.size(); ++i)
        shownLevels[i] = decay (shownLevels[i], live[i], i < 2 ? rmsStepDb : peakStepDb);
}

LevelMeter::Picture LevelMeter::currentPicture() const noexcept
{
    return { shownLevels[0], shownLevels[1], shownLevels[2], shownLevels[3], meter.maxTruePeakDb.load (std::memory_order_relaxed) };
}

juce::RectangleList<int> LevelMeter::changedArea (int width, int height, const Picture& from, const Picture& to)
{
    // Below the floor every level draws the same empty bar.
    auto visible = [] (float db) { return std::isfinite (db) ? std::max (db, silenceDb) : db; };
    const float iw = std::max ((float) width - 8.0f, 0.0f);
    const float ih = std::max ((float) height - 10.0f, 0.0f);
    const float bw = (iw - 3.0f) / 2.0f;
    const float yb = 5.0f + ih;
    auto y = [&] (float db) { return yb - heightFraction (db) * ih; };

    // Whole pixels around each piece, one more above and below for the edges' smoothing at any scale.
    juce::RectangleList<int> area;
    // The extra row above and below covers the anti-aliased edges of the fractional-pixel
    // rectangles.
    auto add = [&area] (juce::Rectangle<float> r) { area.add (r.getSmallestIntegerContainer().expanded (0, 1)); };
    auto addLine = [&] (float x, float w, float db, float above, float thickness)
    {
        if (db > silenceDb)
            add ({ x, y (db) - above, w, thickness });
    };

    for (size_t bar = 0; bar < 2; ++bar)
    {
        // Worked example: at width 40, iw is 32 and bw is 14.5, so the bars start at x = 4 and x =
        // 21.5.
        const float x = 4.0f + (float) bar * (bw + 3.0f);
        if (visible (from[bar]) != visible (to[bar]))
        {
            const float a = y (from[bar]), b = y (to[bar]);
            // Only the strip between the old and new fill heights changes; the rest of the bar
            // looks the same.
            add ({ x, std::min (a, b), bw, std::abs (a - b) });
        }
        if (visible (from[bar + 2]) != visible (to[bar + 2]))
        {
            // The peak line is drawn 2 px thick, starting 1 px above its level, so both its old
            // and new places are marked for repaint.
            addLine (x, bw, from[bar + 2], 1.0f, 2.0f);
            addLine (x, bw, to[bar + 2], 1.0f, 2.0f);
        }
    }
    // The true peak line spans both bars and is 1 px thick, matching paint().
    if (visible (from[4]) != visible (to[4]))
    {
        addLine (4.0f, iw, from[4], 0.0f, 1.0f);
        addLine (4.0f, iw, to[4], 0.0f, 1.0f);
    }
    area.clipTo (juce::Rectangle<int> (width, height));
    return area;
}

void LevelMeter::advance()
{
    stepShownLevels();
    const auto next = currentPicture();
    // Comparing against the last requested picture rather than the last painted one means a value
    // missed between a request and its paint is caught on the next tick.
    for (const auto& r : changedArea (getWidth(), getHeight(), requested, next))
        repaint (r);
    requested = next;
}

void LevelMeter::resetTruePeak()
{
    meter.maxTruePeakDb.exchange (resetDb);
    // Recording the cleared value here keeps the next advance() from seeing a change it has
    // already repainted.
    requested = currentPicture();
    repaint();
}

juce::Colour LevelMeter::peakColour (float db) noexcept
{
    return db > 0.0f ? kesh::ui::colours::red : kesh::ui::colours::neon;
}

juce::Colour LevelMeter::truePeakColour (float db) noexcept
{
    return db > 0.0f ? kesh::ui::colours::red : kesh::ui::colours::neon.withAlpha ((juce::uint8) 0x80);
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    // The audio thread raises the true peak concurrently.
    meter.maxTruePeakDb.exchange (resetDb);
    if (onReset)
        onReset();
}

void LevelMeter::paintBar (juce::Graphics& g, float x, float bw, float rms, float peak) const
{
    const float ih = std::max ((float) getHeight() - 10.0f, 0.0f);
    const float yb = 5.0f + ih;
    const float y0 = yb - zeroDbFraction * ih;

    g.setColour (juce::Colour (0xff121317));
    g.fillRect (juce::Rectangle<float> (x, 5.0f, bw, ih));

    const float yr = yb - heightFraction (rms) * ih;
    if (yr < yb)
    {
        // The gradient spans the whole bar, so the colour tells the height rather than the level.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe3e6ec), 5.0f, juce::Colour (0xff8c919a), yb));
        const float top = std::max (y0, yr);
        g.fillRect (juce::Rectangle<float> (x, top, bw, yb - top));
        if (yr < y0)
        {
            g.setColour (kesh::ui::colours::red.withAlpha ((juce::uint8) 0xd9));
            g.fillRect (juce::Rectangle<float> (x, yr, bw, y0 - yr));
        }
    }

    if (peak > silenceDb)
    {
        const float yp = yb - heightFraction (peak) * ih;
        g.setColour (peakColour (peak));
        g.fillRect (juce::Rectangle<float> (x, yp - 1.0f, bw, 2.0f));
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    kesh::ui::drawInset (g, { 0.0f, 0.0f, w, h }, 4.0f, juce::Colour (0xff08090b));

    const float iw = std::max (w - 8.0f, 0.0f);
    const float ih = std::max (h - 10.0f, 0.0f);
    const float bw = (iw - 3.0f) / 2.0f;
    const float yb = 5.0f + ih;
    const float y0 = yb - zeroDbFraction * ih;

    paintBar (g, 4.0f, bw, shownLevels[0], shownLevels[2]);
    paintBar (g, 4.0f + bw + 3.0f, bw, shownLevels[1], shownLevels[3]);

    // The true peak is read live, not from the stepped levels, so it jumps straight to a new
    // maximum.
    const float t = meter.maxTruePeakDb.load();
    if (t > silenceDb)
    {
        g.setColour (truePeakColour (t));
        g.fillRect (juce::Rectangle<float> (4.0f, yb - heightFraction (t) * ih, iw, 1.0f));
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.fillRect (juce::Rectangle<float> (4.0f, y0, iw, 1.0f));
}
