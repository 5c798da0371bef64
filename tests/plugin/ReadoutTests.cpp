#include "plugin/Readout.h"

#include "kesh/ui/Colours.h"

#include <gtest/gtest.h>

namespace
{
TEST (ReadoutText, OneDecimalOrMinusInfinity)
{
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

    const auto now = juce::Time::getCurrentTime();
    readout.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, &readout, &readout, now, { 5.0f, 5.0f }, now, 1, false));
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
    EXPECT_EQ (resets, 1);
}
} // namespace
