/*
 * Tests the three-way crossover of the tone stage. A single-split kernel is checked for branch
 * gains and an allpass sum at and around its split; then the stage's crossover, run in whole
 * 64-frame blocks through the fixture, is checked for where a tone and DC land, channel symmetry,
 * reset on a new rate, recovery from a non-finite sample, and frequency clamping. The kernel's
 * high branch comes out negated, which is why low plus negatedHigh forms the allpass.
 */
#include "PatchFixture.h"
#include "StageResponse.h"

#include <patch/CrossoverKernel.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace Loom;
using PatchTest::PatchFixture;
using PatchTest::responseAt;
using PatchTest::sine;

namespace
{

constexpr double rate = PatchTest::responseRate;

struct Split
{
    std::vector<double> low;
    std::vector<double> negatedHigh;
};

// A freshly reset kernel run sample by sample, so each case starts from silence; split frequency
// and rate go in with every step.
Split runKernel (double splitFrequency, const std::vector<double>& in)
{
    CrossoverKernel filter;
    filter.reset();
    Split out { std::vector<double> (in.size()), std::vector<double> (in.size()) };
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const auto frame = filter.step (in[i], splitFrequency, rate);
        out.low[i] = frame.low;
        out.negatedHigh[i] = frame.negatedHigh;
    }
    return out;
}

struct ResponseCase
{
    double split;
    double frequency;
    double lowDb;
    double negatedHighDb;
    double tolerance;
};

class CrossoverResponse : public ::testing::TestWithParam<ResponseCase> {};

// Both outputs -3.01 dB at the split, 18 dB per octave beyond it, and their sum an allpass.
TEST_P (CrossoverResponse, BranchGainsAndAllpassSum)
{
    const auto& c = GetParam();
    const auto in = sine (c.frequency);
    const auto out = runKernel (c.split, in);

    EXPECT_NEAR (responseAt (in, out.low, c.frequency).decibels(), c.lowDb, c.tolerance);
    EXPECT_NEAR (responseAt (in, out.negatedHigh, c.frequency).decibels(), c.negatedHighDb, c.tolerance);

    std::vector<double> sum (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        sum[i] = out.low[i] + out.negatedHigh[i];
    // The sum's gain must be 1 to within 1e-9 at each tested frequency, including an octave either
    // side of the split.
    EXPECT_NEAR (responseAt (in, sum, c.frequency).gain, 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (Splits, CrossoverResponse, ::testing::Values (
    ResponseCase { 180.0, 180.0, -3.0103, -3.0103, 1e-3 },
    ResponseCase { 180.0, 360.0, -18.1, -0.07, 0.05 },
    ResponseCase { 180.0, 90.0, -0.07, -18.1, 0.05 },
    ResponseCase { 6000.0, 6000.0, -3.0103, -3.0103, 1e-3 }));

// The crossover part as the tone stage runs it: 48 kHz, blocks of 64.
class Crossover : public PatchFixture
{
protected:
    using Bands = std::array<std::vector<double>, 6>;   // low, mid, high; left and right interleaved by band

    Bands run (const std::vector<double>& left, const std::vector<double>& right)
    {
        Bands bands;
        for (auto& band : bands)
            band.resize (left.size());

        auto& crossover = tone().getCrossover();
        // Only whole blocks are run; frames past the last full block stay at 0 from the resize.
        for (std::size_t start = 0; start + blockSize <= left.size(); start += blockSize)
        {
            const double* in[] = { left.data() + start, right.data() + start };
            double* out[6];
            for (std::size_t b = 0; b < 6; ++b)
                out[b] = bands[b].data() + start;
            // Six outputs, in the order of the Band enum.
            crossover.process (in, 2, out, 6, blockSize);
        }
        return bands;
    }

    enum Band : std::size_t { lowLeft, lowRight, midLeft, midRight, highLeft, highRight };
};

TEST_F (Crossover, OneKilohertzLandsInTheInvertedMidBand)
{
    const auto in = sine (1000.0, PatchTest::settleFrames + PatchTest::measureFrames);
    const auto bands = run (in, in);

    for (const auto mid : { midLeft, midRight })
    {
        // 1 kHz lies between the 180 Hz and 6000 Hz splits, so the mid band passes it at unity
        // with a phase near -180 degrees, while every other band keeps it below 1 percent.
        const auto response = responseAt (in, bands[mid], 1000.0);
        EXPECT_NEAR (response.gain, 0.99998, 1e-5);
        EXPECT_NEAR (response.phaseDegrees, -177.5, 0.05);
    }
    for (const auto band : { lowLeft, lowRight, highLeft, highRight })
        EXPECT_LT (responseAt (in, bands[band], 1000.0).gain, 0.01) << band;
}

TEST_F (Crossover, DirectCurrentSettlesInTheLowBand)
{
    // One second of constant 1 at 48 kHz, long enough for the last frame to have settled.
    const std::vector<double> in (48000, 1.0);
    const auto bands = run (in, in);

    for (const auto band : { lowLeft, lowRight })
        EXPECT_NEAR (bands[band].back(), 1.0, 1e-9);
    for (const auto band : { midLeft, midRight, highLeft, highRight })
        EXPECT_NEAR (bands[band].back(), 0.0, 1e-9);
}

TEST_F (Crossover, IdenticalChannelsGiveBitIdenticalBands)
{
    const auto in = sine (2500.0, 4096);
    const auto bands = run (in, in);

    // Both channels run the same arithmetic, so identical inputs must give bit-equal bands, not
    // merely close ones.
    EXPECT_EQ (bands[lowLeft], bands[lowRight]);
    EXPECT_EQ (bands[midLeft], bands[midRight]);
    EXPECT_EQ (bands[highLeft], bands[highRight]);
}

TEST_F (Crossover, PrepareAtANewRateStartsFromSilenceWithTheNewCoefficients)
{
    // Different signals per channel leave history in every filter, so the clearing done by
    // prepareToProcess can be seen.
    run (sine (300.0, 1024), sine (700.0, 1024));

    auto& crossover = tone().getCrossover();
    crossover.prepareToProcess (44100.0, blockSize, false);
    for (std::size_t f = 0; f < 4; ++f)
    {
        const auto& filter = crossover.getFilter (f);
        EXPECT_TRUE (filter.recompute);
        EXPECT_EQ (filter.x1, 0.0);
        EXPECT_EQ (filter.lowY1, 0.0);
        EXPECT_EQ (filter.highY3, 0.0);
    }

    std::vector<double> impulse (blockSize, 0.0);
    impulse[0] = 1.0;
    // With an impulse at frame 0, each band's first sample is the product of direct-path gains
    // along its route: low is the low split's gL; mid takes the low split's negated high, -gH,
    // through the high split's low gain; high takes it through the high split's negated high,
    // giving gH x gH.
    const auto bands = run (impulse, impulse);

    const auto low = CrossoverKernel::design (180.0, 44100.0);
    const auto high = CrossoverKernel::design (6000.0, 44100.0);
    EXPECT_EQ (bands[lowLeft][0], low.gL);
    EXPECT_EQ (bands[midLeft][0], high.gL * -low.gH);
    EXPECT_EQ (bands[highLeft][0], high.gH * low.gH);
    // The recompute used the new rate with 180 Hz for filter 0 and 6000 Hz for filter 2.
    EXPECT_EQ (crossover.getFilter (0).coefficientFrequency, 180.0);
    EXPECT_EQ (crossover.getFilter (2).coefficientFrequency, 6000.0);
}

TEST_F (Crossover, ANonFiniteSamplePassesOnceAndLeavesNoTrace)
{
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        auto left = sine (440.0, 512);
        const auto right = left;
        // Frame 100 falls in the second 64-frame block; frames 100..103 may be non-finite, but
        // everything from 104 on and the filters' state afterwards must be finite, so the bad
        // sample does not persist.
        left[100] = bad;
        const auto bands = run (left, right);

        for (std::size_t band = 0; band < 6; ++band)
            for (std::size_t i = 104; i < left.size(); ++i)
                ASSERT_TRUE (std::isfinite (bands[band][i])) << "band " << band << ", frame " << i;
        for (std::size_t f = 0; f < 4; ++f)
            EXPECT_TRUE (std::isfinite (tone().getCrossover().getFilter (f).lowY1));
    }
}

TEST (CrossoverKernel, FrequenciesOutsideTheBandAreClampedForTheCoefficients)
{
    // Coefficients use the frequency held to 1 Hz..half the rate, with NaN giving 1 Hz; at 48 kHz,
    // 30000 becomes 24000.
    struct Case { double f; double used; };
    const Case cases[] = {
        { 180.0, 180.0 },
        { 0.25, 1.0 },
        { -50.0, 1.0 },
        { 30000.0, 24000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CrossoverKernel::clampFrequency (c.f, rate), c.used) << c.f;

    // Designing exactly at half the rate must still give finite gains.
    const auto atNyquist = CrossoverKernel::design (24000.0, rate);
    EXPECT_TRUE (std::isfinite (atNyquist.gL) && std::isfinite (atNyquist.gH));
}

} // namespace
