/*
 * Tests how the true-peak and RMS readout formats and colours its numbers, how a click resets the
 * peak, and that a refresh repaints only the value rows whose text or colour changed. The repaint
 * test stores levels into a shared meter record, calls refresh, and records the dirty region
 * through PartialRepaint. It then checks which rows were dirtied and that repainting just that
 * region reproduces the full new picture.
 */
#include "PartialRepaint.h"
#include "support/SyntheticMouse.h"

#include "plugin/Readout.h"

#include "kesh/ui/Colours.h"

#include <gtest/gtest.h>

namespace
{
TEST (ReadoutText, OneDecimalOrMinusInfinity)
{
    // Values round to one decimal with no plus sign, so 2.45 reads "2.5". At -90 dB and below, and
    // for NaN, the text is "-inf", while -89.9 still shows its number.
    struct Case { float db; const char* text; };
    const Case cases[] = {
        { -18.04f, "-18.0" }, { -3.26f, "-3.3" }, { 0.0f, "0.0" }, { 2.45f, "2.5" }, { 12.0f, "12.0" },  // no plus sign
        { -89.9f, "-89.9" },  { -90.0f, "-inf" }, { -90.5f, "-inf" }, { -120.0f, "-inf" },
        { std::numeric_limits<float>::quiet_NaN(), "-inf" },
    };
    for (auto& c : cases)
        EXPECT_EQ (Readout::levelText (c.db), juce::String (c.text)) << c.db;
}

TEST (ReadoutColour, TruePeakTurnsRedAboveZero)
{
    // 0.0 keeps the text colour and 0.05 is red, so only values strictly above zero turn red.
    EXPECT_EQ (Readout::truePeakColour (-6.0f), kesh::ui::colours::text);
    EXPECT_EQ (Readout::truePeakColour (0.0f), kesh::ui::colours::text);
    EXPECT_EQ (Readout::truePeakColour (0.05f), kesh::ui::colours::red);
}

TEST (ReadoutClick, ResetsTheTruePeakAndReports)
{
    TavrinelEngine::Meter record;
    record.maxTruePeakDb = 4.0f;
    Readout readout (record);
    int resets = 0;
    readout.onReset = [&] { ++resets; };

    // A press anywhere sets maxTruePeakDb back to -120 and calls onReset exactly once.
    readout.mouseDown (test::mouseAt (readout, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
    EXPECT_EQ (resets, 1);
}
TEST (ReadoutRepaint, RepaintsOnlyTheNumbersThatChanged)
{
    // True peak and RMS (both channels) before and after; which rows must be repainted.
    struct Case { float truePeakBefore, rmsBefore, truePeakAfter, rmsAfter; bool row0, row1; };
    // Row 0 is true peak and row 1 is RMS. 0.0 and 0.04 both read "0.0", but row 0 still repaints
    // because its colour turns red. -18 and -18.04 both read "-18.0", so nothing repaints. Right
    // RMS is stored 3 dB lower, so -100 gives -103, still "-inf", like -120 and -123.
    const Case cases[] {
        { -3, -18, -3, -17.5f, false, true },
        { -0.5f, -18, 0.3f, -18, true, false }, // and turns red
        { 0.0f, -18, 0.04f, -18, true, false }, // reads alike, but red
        { -120, -120, -6, -20, true, true },
        { -3, -18, -3, -18.04f, false, false }, // the same text
        { -95, -100, -120, -120, false, false }, // "-inf" either way
    };
    // The same cases run at whole and fractional display scales.
    for (float scale : { 1.0f, 2.0f, 0.7f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.truePeakAfter) + " / " + juce::String (c.rmsAfter) + " at scale " + juce::String (scale));
            TavrinelEngine::Meter record;
            Readout readout (record);
            readout.setSize (108, 44);
            PartialRepaint window (readout, scale);
            const auto store = [&] (float truePeak, float rms)
            {
                record.maxTruePeakDb = truePeak;
                record.rmsDbL = rms;
                record.rmsDbR = rms - 3.0f;
            };

            store (c.truePeakBefore, c.rmsBefore);
            readout.refresh();
            auto image = window.picture();
            // Clearing the dirty region here means only repaints caused by the second refresh are
            // recorded.
            window.clear();
            store (c.truePeakAfter, c.rmsAfter);
            readout.refresh();

            const auto rowRepainted = [&] (int row)
            { return window.dirty().intersects (Readout::valueArea (row, 44).getSmallestIntegerContainer().reduced (2)); };
            EXPECT_EQ (rowRepainted (0), c.row0);
            EXPECT_EQ (rowRepainted (1), c.row1);
            window.paintDirty (image);
            // Painting only the dirty region over the old picture must match a full new paint, so
            // no changed pixel lies outside it.
            EXPECT_EQ (PartialRepaint::differingPixels (image, window.picture()), 0);
        }
    }
}
} // namespace

