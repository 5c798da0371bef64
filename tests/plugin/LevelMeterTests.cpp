/*
 * Exercises LevelMeter through its static helpers and a sized component. It covers the
 * decibel-to-height mapping, the per-tick decay of shown levels toward the engine's Meter record,
 * the bar and true-peak colours, the painted image, the click that resets the true-peak maximum,
 * and partial repaints. shownLevels holds RMS left, RMS right, peak left and peak right in that
 * order.
 */
#include "PartialRepaint.h"
#include "support/SyntheticMouse.h"

#include "plugin/LevelMeter.h"

#include "kesh/ui/Colours.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent clickOn (juce::Component& target)
{
    return test::mouseAt (target, { 5.0f, 5.0f }, {});
}

TEST (LevelToHeight, PlacesLevelsOnTheBar)
{
    // The mapping is piecewise linear. It moves 0.025 of the height per dB from +6 dB (1.0) down
    // to -12 dB (0.55), then spreads 0.5 over the 48 dB down to -60, so -20 dB gives 0.55 -
    // 8·0.5/48 = 0.466667. It then spreads 0.05 over the 30 dB down to -90, and everything below,
    // NaN included, reads as 0.
    struct Case { float db, fraction; };
    const Case cases[] = {
        { 20.0f, 1.0f },  { 6.0f, 1.0f },      { 3.0f, 0.925f },   { 0.0f, 0.85f },     { -6.0f, 0.7f },
        { -12.0f, 0.55f }, { -20.0f, 0.466667f }, { -30.0f, 0.3625f }, { -40.0f, 0.258333f }, { -60.0f, 0.05f },
        { -75.0f, 0.025f }, { -90.0f, 0.0f },   { -120.0f, 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (LevelMeter::heightFraction (c.db), c.fraction, 1.0e-5f) << c.db;

    // Continuous where the pieces meet.
    EXPECT_NEAR (LevelMeter::heightFraction (-12.0001f), 0.55f, 1.0e-5f);
    EXPECT_NEAR (LevelMeter::heightFraction (-60.0001f), 0.05f, 1.0e-5f);
}

TEST (LevelMeterDecay, RisesAtOnceAndFallsByTheStep)
{
    // decay returns the live level when that is higher, and otherwise the shown level lowered by
    // one step but never below the live level. An infinite shown level also yields the live level.
    struct Case { float shown, live, step, result; };
    const Case cases[] = {
        { -30.0f, -10.0f, 0.9f, -10.0f },  // a rise is taken at once
        { -10.0f, -30.0f, 0.9f, -10.9f },
        { -10.0f, -30.0f, 0.6f, -10.6f },
        { -10.0f, -10.5f, 0.9f, -10.5f },  // never below the live level
        { -10.0f, -10.0f, 0.9f, -10.0f },
        { std::numeric_limits<float>::infinity(), -20.0f, 0.9f, -20.0f },  // recovers from an infinite level
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ (LevelMeter::decay (c.shown, c.live, c.step), c.result) << c.shown << " " << c.live;

    // From -10 dB to silence: 123 ticks for RMS, 184 for peaks.
    const auto ticksToFloor = [] (float step)
    {
        float shown = -10.0f;
        int ticks = 0;
        while (shown > -120.0f && ticks < 1000)
        {
            shown = LevelMeter::decay (shown, -120.0f, step);
            ++ticks;
        }
        return ticks;
    };
    // The 110 dB from -10 to -120 takes 110/0.9 = 122.2 ticks at 0.9 dB per tick, hence 123, and
    // 110/0.6 = 183.3 at 0.6 dB, hence 184.
    EXPECT_EQ (ticksToFloor (LevelMeter::rmsStepDb), 123);
    EXPECT_EQ (ticksToFloor (LevelMeter::peakStepDb), 184);
}

TEST (LevelMeterDecay, StepsEachShownLevelTowardsItsRecordField)
{
    TavrinelEngine::Meter record;
    record.rmsDbL = -6.0f;
    record.rmsDbR = -60.0f;
    record.peakDbL = -3.0f;
    record.peakDbR = -50.0f;
    LevelMeter meter (record);
    meter.shownLevels = { -20.0f, -20.0f, -20.0f, -20.0f };

    // In one tick the left RMS and peak rise straight to -6 and -3 dB. The right ones fall from
    // -20 dB by their own steps, 0.9 for RMS and 0.6 for peaks, rather than dropping to -60 and
    // -50.
    meter.stepShownLevels();
    EXPECT_FLOAT_EQ (meter.shownLevels[0], -6.0f);
    EXPECT_FLOAT_EQ (meter.shownLevels[1], -20.9f);
    EXPECT_FLOAT_EQ (meter.shownLevels[2], -3.0f);
    EXPECT_FLOAT_EQ (meter.shownLevels[3], -20.6f);
}

TEST (LevelMeterColours, RedOnlyAboveZero)
{
    EXPECT_EQ (LevelMeter::peakColour (0.0f), kesh::ui::colours::neon);
    EXPECT_EQ (LevelMeter::peakColour (0.1f), kesh::ui::colours::red);
    // At or below 0 dB the true-peak marker keeps one fixed half-transparent colour whatever the
    // level; above 0 dB it turns red.
    EXPECT_EQ (LevelMeter::truePeakColour (0.0f).getARGB(), 0x80f3f5ffu);
    EXPECT_EQ (LevelMeter::truePeakColour (-20.0f).getARGB(), 0x80f3f5ffu);
    EXPECT_EQ (LevelMeter::truePeakColour (0.1f), kesh::ui::colours::red);
}

TEST (LevelMeterPaint, FillsToTheLevelWithRedAboveZero)
{
    TavrinelEngine::Meter record;
    LevelMeter meter (record);
    // At 0.85 of the height, 0 dB lands at y = 307 - 0.85·302 = 50.3. Row 48 of the right bar lies
    // above it and stays background, while row 52 lies inside the fill.
    meter.setSize (40, 312);  // bars 14.5 wide, 302 high from y 5 to 307; 0 dB at y 50.3
    meter.shownLevels = { 6.0f, 0.0f, -120.0f, -120.0f };
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);

    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120; };
    const juce::Colour background (0xff121317);
    const int left = 10, right = 28;

    EXPECT_TRUE (isRed (image.getPixelAt (left, 10)));    // +6 dB: red from the top of the bar to 0 dB
    EXPECT_TRUE (isRed (image.getPixelAt (left, 48)));
    EXPECT_FALSE (isRed (image.getPixelAt (left, 60)));   // grey below 0 dB
    EXPECT_GT (image.getPixelAt (left, 60).getBrightness(), 0.6f);
    EXPECT_EQ (image.getPixelAt (right, 48), background); // exactly 0 dB: up to the line, no red
    EXPECT_GT (image.getPixelAt (right, 52).getBrightness(), 0.6f);
    EXPECT_GT (image.getPixelAt (right, 300).getBrightness(), 0.4f);
}

TEST (LevelMeterClick, ResetsTheTruePeakAndReports)
{
    TavrinelEngine::Meter record;
    record.maxTruePeakDb = 2.5f;
    LevelMeter meter (record);
    int resets = 0;
    meter.onReset = [&] { ++resets; };

    // mouseDown puts maxTruePeakDb back to the -120 dB floor and calls onReset when one is set.
    meter.mouseDown (clickOn (meter));
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
    EXPECT_EQ (resets, 1);

    meter.onReset = nullptr;
    record.maxTruePeakDb = -1.0f;
    meter.mouseDown (clickOn (meter));  // no callback set: still resets
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
}
TEST (LevelMeterRepaint, RepaintsOnlyWhatChangedAndEndsAsAFullPaintWould)
{
    // The record before and after one tick: RMS left and right, peaks left and right, maximum true peak.
    struct Case { const char* what; LevelMeter::Picture before, after; bool nothing = false, small = true; };
    // The silence row changes only levels under -90 dB, which all map to height 0, so nothing
    // visible moves and no area may be marked dirty. In the 0 dB row, RMS falls by one 0.9 dB
    // step, from 0.5 to -0.4.
    const Case cases[] {
        { "rms rises", { -18, -20, -9, -11, -120 }, { -6, -20, -9, -11, -120 } },
        { "rms falls across 0 dB", { 0.5f, 0.2f, 1, 1, -120 }, { -3, -3, 1, 1, -120 } },
        { "peak moves and turns red", { -6, -6, -0.2f, -3, -120 }, { -6, -6, 0.4f, -3, -120 } },
        { "true peak appears", { -12, -12, -6, -6, -120 }, { -12, -12, -6, -6, -3 } },
        { "true peak rises over 0 dB", { -12, -12, -6, -6, -3 }, { -12, -12, -6, -6, 1.5f } },
        { "everything moves", { -30, -40, -20, -25, -10 }, { -6, 2, 3, -1, 4 }, false, false },
        { "silence below the floor", { -100, -120, -100, -120, -100 }, { -95, -110, -95, -110, -95 }, true, false },
    };
    for (float scale : { 1.0f, 2.0f, 0.7f, 1.5f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at scale " + juce::String (scale));
            TavrinelEngine::Meter record;
            LevelMeter meter (record);
            meter.setSize (40, 312);
            PartialRepaint window (meter, scale);
            const auto store = [&] (const LevelMeter::Picture& p)
            {
                record.rmsDbL = p[0]; record.rmsDbR = p[1]; record.peakDbL = p[2]; record.peakDbR = p[3]; record.maxTruePeakDb = p[4];
            };

            store (c.before);
            meter.advance();
            auto image = window.picture();
            window.clear();
            store (c.after);
            meter.advance(); // falls are limited to one step, rises are taken whole

            EXPECT_EQ (window.dirty().isEmpty(), c.nothing);
            // Painting only the dirty region over the previous image must reproduce the full
            // picture pixel for pixel, at every scale including the non-integer ones.
            window.paintDirty (image);
            EXPECT_EQ (PartialRepaint::differingPixels (image, window.picture()), 0);
            if (c.small)
            {
                EXPECT_LT (window.dirty().getBounds().getHeight() * 2, 312) << "a tick repaints a part, not the meter";
            }
        }
    }
}
} // namespace

