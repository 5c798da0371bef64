/*
 * Checks the tone stage against its own pieces. One test feeds the same random stereo blocks to a
 * full tone stage and to a separate crossover. The crossover gets the input already multiplied by
 * gainStageGain, so the match holds only if the tone stage lifts its input that way before
 * splitting it into bands. The other test runs the tone stage's gain stage alone, in place, and
 * requires an exact multiply on every sample.
 */
#include <patch/Subpatcher_37.h>
#include <patch/Subpatcher_38.h>
#include <patch/Subpatcher_40.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace Loom;

namespace
{

using ToneStage = TavrinelPatch::Subpatcher_40;
using Crossover = ToneStage::Subpatcher_37;

// The test copies the tone stage's fixed gains here and recomputes them, so they must match it to
// every printed digit.
constexpr double sampleRate = 48000.0;
constexpr Index blockSize = 256;
constexpr double gainStageGain = 1.174898;
constexpr double outputGain = 1.0351422;

// amount is never read by the tests; it only labels the case.
struct ToneCase
{
    double amount;
    double lowAndHigh;
    double mid;
};

// Each ToneCase instantiates the weighting test once.
class ToneGains : public ::testing::TestWithParam<ToneCase> {};

// A tone stage on its own against a separate crossover fed the gain stage's output: each band
// takes its own gain, the mid band is added as it comes (inverted), then the output gain.
TEST_P (ToneGains, StageWeightsTheCrossoverBands)
{
    const auto& c = GetParam();

    ToneStage tone;
    tone.initialize();
    tone.prepareToProcess (sampleRate, blockSize, false);
    tone.setLowAndHighGains (c.lowAndHigh);
    tone.setMidGain (c.mid);
    tone.setOutputGain (outputGain);

    // The crossover starts fresh and gets the same block sequence as the tone stage's own
    // crossover, so both hold the same filter state in every block and an exact match is possible.
    Crossover bands;
    bands.initialize();
    bands.prepareToProcess (sampleRate, blockSize, false);

    std::mt19937 random (7);
    std::uniform_real_distribution<double> level (-1.0, 1.0);
    // in feeds the tone stage, gained feeds the crossover, and out holds the tone stage's result.
    std::array<std::vector<double>, 2> in, gained, out;
    std::array<std::vector<double>, 6> band;
    for (auto* signals : { &in, &gained, &out })
        for (auto& s : *signals)
            s.resize (blockSize);
    for (auto& s : band)
        s.resize (blockSize);

    double worstExact = 0.0, worstOverall = 0.0, peak = 0.0;
    for (int block = 0; block < 8; ++block)
    {
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (Index i = 0; i < blockSize; ++i)
            {
                in[ch][i] = level (random);
                gained[ch][i] = in[ch][i] * gainStageGain;
            }

        const double* toneIn[] = { in[0].data(), in[1].data() };
        double* toneOut[] = { out[0].data(), out[1].data() };
        tone.process (toneIn, 2, toneOut, 2, blockSize);

        const double* bandIn[] = { gained[0].data(), gained[1].data() };
        double* bandOut[] = { band[0].data(), band[1].data(), band[2].data(), band[3].data(), band[4].data(), band[5].data() };
        bands.process (bandIn, 2, bandOut, 6, blockSize);

        for (std::size_t ch = 0; ch < 2; ++ch)
            for (Index i = 0; i < blockSize; ++i)
            {
                const auto low = band[ch][i], mid = band[2 + ch][i], high = band[4 + ch][i];
                const auto expected = ((low * c.lowAndHigh + high * c.lowAndHigh) + mid * c.mid) * outputGain;
                worstExact = std::max (worstExact, std::abs (out[ch][i] - expected));

                // The worked overall factor at amount 0: 1.174898 x 1.0351422 times the band sum.
                const auto overall = 1.2161865 * ((low + high) * c.lowAndHigh + mid * c.mid) / gainStageGain;
                worstOverall = std::max (worstOverall, std::abs (out[ch][i] - overall));
                peak = std::max (peak, std::abs (out[ch][i]));
            }
    }

    EXPECT_EQ (worstExact, 0.0) << "summed low, high, then mid, bit for bit";
    EXPECT_LE (worstOverall, 1e-7 * peak);
    EXPECT_GT (peak, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Amounts, ToneGains, ::testing::Values (
    ToneCase { 0, 1.0, 1.0 },
    ToneCase { 50, 1.1885022, 1.1220185 },
    ToneCase { 100, 1.4125375, 1.2589254 },
    ToneCase { -1, 2.0, 3.0 }));   // far apart, so a band taking another's gain shows

TEST (GainStage, LiftsBothChannelsByItsHeldGainOnEveryFrame)
{
    ToneStage tone;
    tone.initialize();
    auto& stage = tone.getGainStage();
    stage.prepareToProcess (sampleRate, blockSize, false);

    std::vector<double> left (blockSize), right (blockSize);
    for (Index i = 0; i < blockSize; ++i)
    {
        left[i] = 0.001 * static_cast<double> (i) - 0.1;
        // i*i % 97 keeps the right channel between -0.5 and -0.404, so it differs from the left
        // ramp.
        right[i] = -0.5 + 1e-3 * static_cast<double> (i * i % 97);
    }
    const auto expectedLeft = left, expectedRight = right;

    // In place, as a parent may call it.
    for (int block = 0; block < 3; ++block)
    {
        // The buffers are restored before each block because processing in place overwrites them.
        left = expectedLeft;
        right = expectedRight;
        const double* in[] = { left.data(), right.data() };
        double* out[] = { left.data(), right.data() };
        stage.process (in, 2, out, 2, blockSize);
        for (Index i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (left[i], expectedLeft[i] * 1.174898) << i;
            ASSERT_EQ (right[i], expectedRight[i] * 1.174898) << i;
        }
    }
    // After three blocks the ramp still reads exactly the held gain, so it never glided from
    // another start value.
    EXPECT_EQ (stage.getGainRamp().getCurrentValue(), 1.174898);
}

} // namespace
