/*
 * Checks the engine's stand-alone pieces by calling them directly: the static gain table and the
 * gain-match correction built on it, the one-pole Smoother, the level meter fed through a prepared
 * engine, and the true-peak record that only rises. Levels come back in decibels with -120 dB as
 * the floor, so a linear 0.5 reads as 20·log10(0.5) = -6.0206 dB throughout.
 */
#include "plugin/TavrinelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
TEST (GainMatch, StaticTableInterpolatesAndLimitsTheAmount)
{
    // Each row pairs an amount with the decibels the table must give. Amounts outside 0 to 100
    // read the nearest end, so -5 reads as 0 and 150 as 100, and NaN reads as amount 0.
    const struct
    {
        float amount, db;
    } cases[] = {
        { 0.0f, 1.69f }, { 10.0f, 2.12f }, { 35.0f, 3.135f }, { 50.0f, 3.70f }, { 95.0f, 5.24f },
        { 100.0f, 5.40f }, { -5.0f, 1.69f }, { 150.0f, 5.40f }, { std::numeric_limits<float>::quiet_NaN(), 1.69f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TavrinelEngine::staticGainDb (c.amount), c.db, 1.0e-5f) << c.amount;

    // staticGain returns the linear gain of minus the table's decibels: at amount 0, 1.69 dB gives
    // 10^(-1.69/20) = 10^-0.0845.
    EXPECT_NEAR (TavrinelEngine::staticGain (0.0f), std::pow (10.0, -0.0845), 1.0e-6);
}

TEST (GainMatch, CorrectionStaysWithinThreeDecibelsAndWaitsForSignal)
{
    // Traced through the first check, the correction is the square root of the first envelope over
    // the second times the squared static gain: 1.0e-2 / ((1.0e-2 / (1.21·s²))·s²) = 1.21, whose
    // root is 1.1. Ratios beyond ±3 dB are clamped, so the ratios 1000 and 0.001 give 1.4125 and
    // 0.7079.
    const float s = TavrinelEngine::staticGain (50.0f);

    // In range: the ratio of the loudness envelopes, net of the static gain.
    EXPECT_NEAR (TavrinelEngine::gainMatchCorrection (1.0e-2, 1.0e-2 / (1.21 * s * s), s), 1.1f, 1.0e-5f);
    EXPECT_FLOAT_EQ (TavrinelEngine::gainMatchCorrection (1.0, 1.0e-3, 1.0f), 1.4125f);
    EXPECT_FLOAT_EQ (TavrinelEngine::gainMatchCorrection (1.0e-3, 1.0, 1.0f), 0.7079f);

    // Either envelope too quiet: no correction.
    EXPECT_EQ (TavrinelEngine::gainMatchCorrection (0.9e-6, 1.0e-3, s), 1.0f);
    EXPECT_EQ (TavrinelEngine::gainMatchCorrection (1.0e-3, 0.9e-9, s), 1.0f);
    EXPECT_EQ (TavrinelEngine::gainMatchCorrection (0.0, 0.0, s), 1.0f);
}

TEST (Smoother, GlidesWithItsTimeConstantAndLandsExactlyOnTarget)
{
    // 400 ms at 384 kHz and 20 ms at 48 kHz: the gain match at 8x and the bypass crossfade.
    const struct
    {
        double rate, seconds;
    } cases[] = { { 384000.0, 0.4 }, { 768000.0, 0.4 }, { 48000.0, 0.02 }, { 44100.0, 0.025 } };

    for (const auto& c : cases)
    {
        for (const float target : { 1.0f, 0.6683439f, 0.125f })
        {
            TavrinelEngine::Smoother smoother;
            smoother.prepare (c.rate, c.seconds, 0.25f);
            smoother.target = target;

            // This is one time constant in steps; at 384 kHz it is 384000 · 0.4 = 153600 steps,
            // after which a one-pole glide from 0.25 has covered 1 - 1/e of the distance to the
            // target.
            const int oneTimeConstant = (int) std::lround (c.rate * c.seconds);
            for (int i = 0; i < oneTimeConstant; ++i)
                smoother.step();
            // Stepped in float, as designed: at 768 kHz the coefficient itself is only good to about 1 %.
            EXPECT_NEAR (smoother.current, target + (0.25f - target) * std::exp (-1.0f), 5.0e-3f);

            // Nearness is not enough here: the loop stops as soon as current equals target, and
            // the check needs exact equality within 40 time constants.
            for (int i = 0; i < 40 * oneTimeConstant && smoother.current != target; ++i)
                smoother.step();
            EXPECT_EQ (smoother.current, target) << c.rate << " Hz, " << c.seconds << " s";
        }
    }
}

class MeterTest : public ::testing::Test
{
protected:
    TavrinelEngine engine;
    TavrinelEngine::Meter record;
    float msL = 0.0f, msR = 0.0f;

    // The engine is prepared at 48 kHz with 480-sample blocks. feed walks each vector in steps of
    // 480, so every vector it gets must be a multiple of 480 long, with both channels the same
    // length.
    void SetUp() override { engine.prepare (48000.0, 480, 0); }

    void feed (const std::vector<float>& left, const std::vector<float>& right)
    {
        for (size_t start = 0; start < left.size(); start += 480)
            engine.meter (record, left.data() + start, right.data() + start, 480, true, msL, msR);
    }
};

TEST_F (MeterTest, SilenceReadsTheFloor)
{
    const std::vector<float> silence (4800, 0.0f);
    feed (silence, silence);
    for (const auto* field : { &record.rmsDbL, &record.rmsDbR, &record.peakDbL, &record.peakDbR, &record.maxTruePeakDb })
        EXPECT_EQ (field->load(), -120.0f);

    // After a signal, the peaks fall to the floor at once and the RMS once the mean square is negligible.
    std::vector<float> loud (4800, 0.5f);
    feed (loud, loud);
    EXPECT_NEAR (record.peakDbL.load(), -6.0206f, 1.0e-3f);
    feed (silence, silence);
    EXPECT_EQ (record.peakDbL.load(), -120.0f);
    EXPECT_GT (record.rmsDbL.load(), -120.0f);
    const std::vector<float> longSilence (48000 * 12, 0.0f);
    feed (longSilence, longSilence);
    EXPECT_EQ (record.rmsDbL.load(), -120.0f);
    EXPECT_EQ (record.rmsDbR.load(), -120.0f);
}

TEST_F (MeterTest, FullScaleSineReadsZeroPeakAndMinusThreeRms)
{
    std::vector<float> left (96000), right (96000); // six time constants
    for (size_t i = 0; i < left.size(); ++i)
    {
        // 1 kHz at 48 kHz hits the crest exactly; the right channel sits 6 dB lower.
        left[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0 + 0.5 * juce::MathConstants<double>::pi);
        right[i] = 0.5f * left[i];
    }
    feed (left, right);

    EXPECT_NEAR (record.peakDbL.load(), 0.0f, 1.0e-3f);
    // A sine's RMS is 1/√2 of its peak, and 20·log10(0.7071) = -3.0103 dB. The right channel at
    // half amplitude lowers both readings by a further 6.02 dB.
    EXPECT_NEAR (record.rmsDbL.load(), -3.0103f, 0.05f);
    EXPECT_NEAR (record.peakDbR.load(), -6.0206f, 1.0e-3f);
    EXPECT_NEAR (record.rmsDbR.load(), -9.0309f, 0.05f);
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f); // raised only by the oversampled chain
}

TEST (TruePeak, RisesToHigherPeaksOnlyAndHoldsAReset)
{
    TavrinelEngine::Meter record;
    // raiseTruePeak converts the linear peak to decibels and keeps the larger of that and the
    // stored maximum. After a reset, 1.0e-9, which is -180 dB, still leaves the -120 dB floor in
    // place.
    TavrinelEngine::raiseTruePeak (record, 0.5f);
    EXPECT_NEAR (record.maxTruePeakDb.load(), -6.0206f, 1.0e-3f);
    TavrinelEngine::raiseTruePeak (record, 0.25f);
    EXPECT_NEAR (record.maxTruePeakDb.load(), -6.0206f, 1.0e-3f);
    TavrinelEngine::raiseTruePeak (record, 2.0f);
    EXPECT_NEAR (record.maxTruePeakDb.load(), 6.0206f, 1.0e-3f);

    record.maxTruePeakDb.exchange (-120.0f);
    TavrinelEngine::raiseTruePeak (record, 0.0f);
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
    TavrinelEngine::raiseTruePeak (record, 1.0e-9f);
    EXPECT_EQ (record.maxTruePeakDb.load(), -120.0f);
}
} // namespace
