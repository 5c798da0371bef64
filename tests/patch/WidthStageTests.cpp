#include "PatchFixture.h"

#include <patch/PatchTags.h>
#include <patch/WidthKernel.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using namespace Loom;
using PatchTest::PatchFixture;

namespace
{

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The width stage past the start-up glide, run on its own with chosen inputs.
class WidthStage : public PatchFixture
{
protected:
    void SetUp() override
    {
        PatchFixture::SetUp();
        processBlocks (1 + blocksPastGlide);
    }

    // One block through the stage at an amount (the position jumps, the glide having ended).
    void runAt (double amount, double left, double right)
    {
        patch->setParameterValue (0, amount, now());
        std::fill (inLeft.begin(), inLeft.end(), left);
        std::fill (inRight.begin(), inRight.end(), right);
        runStage();
    }

    void runStage()
    {
        const double* in[] = { inLeft.data(), inRight.data() };
        double* out[] = { outLeft.data(), outRight.data() };
        width().process (in, 2, out, 2, blockSize);
    }

    // The gain a reader finds in the patch's table at a read position.
    double tableAt (double position) const
    {
        const auto& table = patch->getTable();
        return WidthKernel::readTable (reinterpret_cast<const double*> (table.data), 1, 512, 511,
                                       WidthKernel::readPosition (0.0, position));
    }
};

struct MatrixCase
{
    double amount;
    double position;
    double sideGain;
    double midGain;
    double direct;   // of the channel's own input
    double cross;    // of the opposite channel's input
};

class WidthMatrix : public WidthStage, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P (WidthMatrix, GainsAndMixFollowTheAmount)
{
    const auto& c = GetParam();
    patch->setParameterValue (0, c.amount, now());
    const double position = width().getPositionRamp().getCurrentValue();
    EXPECT_NEAR (position, c.position, 5e-8);
    EXPECT_NEAR (tableAt (position), c.sideGain, 5e-8);
    EXPECT_NEAR (tableAt (position + 0.5), c.midGain, 5e-8);

    runAt (c.amount, 1.0, 0.0);
    EXPECT_NEAR (outLeft[0], c.direct, 5e-7);
    EXPECT_NEAR (outRight[0], c.cross, 5e-7);
    EXPECT_EQ (outLeft[blockSize - 1], outLeft[0]);

    runAt (c.amount, 0.0, 1.0);
    EXPECT_NEAR (outRight[0], c.direct, 5e-7) << "the right output mirrors the left";
    EXPECT_NEAR (outLeft[0], c.cross, 5e-7);
}

INSTANTIATE_TEST_SUITE_P (Amounts, WidthMatrix, ::testing::Values (
    MatrixCase { 0.0, 0.2519685, 0.7091679, 0.7063759, 1.000941, -0.001974 },
    MatrixCase { 50.0, 0.2834646, 0.7521867, 0.6603797, 0.998836, -0.064917 },
    MatrixCase { 100.0, 0.3149606, 0.7928748, 0.6109302, 0.992640, -0.128654 }));

TEST_F (WidthStage, SideAndMidGainsStayEqualPowerAcrossTheAmount)
{
    for (double amount = 0.0; amount <= 100.0; amount += 5.0)
    {
        const double position = (64.0 + 0.16 * amount) / 127.0 * 0.5;
        const double side = tableAt (position);
        const double mid = tableAt (position + 0.5);
        EXPECT_NEAR (side * side + mid * mid, 1.0, 0.005) << amount;
    }
}

TEST_F (WidthStage, MonoInputComesOutAsTheScaledMidOnBothChannelsBitForBit)
{
    struct Case { double amount; double gain; };
    for (const auto& c : { Case { 0.0, 0.9990 }, Case { 100.0, 0.8640 } })
    {
        patch->setParameterValue (0, c.amount, now());
        for (Index i = 0; i < blockSize; ++i)
            inLeft[i] = inRight[i] = std::sin (0.3 * static_cast<double> (i)) * 0.8;
        runStage();

        EXPECT_EQ (std::memcmp (outLeft.data(), outRight.data(), blockSize * sizeof (double)), 0) << c.amount;
        EXPECT_NEAR (outLeft[5] / inLeft[5], c.gain, 5e-5) << c.amount;
    }
}

// Position 0 is where the stage starts before its first target: the mono sum on both channels.
// A position that is not finite reads there too, never outside the table.
TEST_F (WidthStage, PositionZeroAndNonFinitePositionsGiveTheMonoSum)
{
    for (const double position : { 0.0, nan, inf, -inf })
    {
        width().processNumMessage (PatchTags::valin, PatchObjects::msNumber13, now(), position);
        std::fill (inLeft.begin(), inLeft.end(), 0.25);
        std::fill (inRight.begin(), inRight.end(), -0.5);
        runStage();

        EXPECT_NEAR (outLeft[0], 0.707107 * 0.9989905 * (0.25 - 0.5), 1e-7) << position;
        EXPECT_EQ (outLeft, outRight) << position;
    }
}

// The read position for a position value: the reciprocal of the input span first.
double readPositionFor (double p)
{
    return (p - 0.0) * (1.0 / (127.0 - 0.0)) * (0.5 - 0.0) + 0.0;
}

// Messages to the stage's two boxes: a truncating format on the position box, and a ramp time
// that the next position target uses once before positions jump again.
TEST_F (WidthStage, BoxMessagesFormatThePositionAndSetAOneOffRampTime)
{
    width().processNumMessage (PatchTags::format, PatchObjects::msNumber13, now(), 0.0);
    width().processNumMessage (PatchTags::valin, PatchObjects::msNumber13, now(), 72.7);
    EXPECT_EQ (width().getPositionBox().value, 72.0);
    EXPECT_EQ (width().getPositionRamp().getCurrentValue(), readPositionFor (72.0));
    width().processNumMessage (PatchTags::format, PatchObjects::msNumber13, now(), 6.0);

    width().processNumMessage (PatchTags::valin, PatchObjects::msNumber21, now(), 10.0);
    EXPECT_EQ (width().getRampTimeBox().value, 10.0);
    EXPECT_EQ (width().getPositionRamp().getRampTime(), 10.0);

    // 10 ms at 48 kHz is 480 frames: seven blocks of 64 are still on the way.
    const double from = width().getPositionRamp().getCurrentValue();
    const double to = readPositionFor (80.0);
    patch->setParameterValue (0, 100.0, now());
    processBlocks (7);
    EXPECT_NEAR (width().getPositionRamp().getCurrentValue(), from + 448.0 * (to - from) / 480.0, 1e-12);
    processBlocks (1);
    EXPECT_EQ (width().getPositionRamp().getCurrentValue(), to);
    EXPECT_EQ (width().getPositionRamp().getRampTime(), 0.0);

    patch->setParameterValue (0, 50.0, now());
    EXPECT_EQ (width().getPositionRamp().getCurrentValue(), readPositionFor (72.0)) << "the next target jumps";
}

// When the table changes, the update gives both readers views of the new data: here the table
// is cut to 256 frames, so the gains are read over 255 steps of its first half.
TEST_F (WidthStage, DataViewUpdateRebuildsBothReadersOnTheNewTable)
{
    DataViewRef<double, Float64Buffer> resizer;
    resizer = new Float64Buffer (patch->getDataRef (0));
    resizer->setSize (256);
    width().processDataViewUpdate (0, now());
    EXPECT_EQ (width().getMidReader().lastIndex, 255);
    EXPECT_EQ (width().getSideReader().lastIndex, 255);

    const auto frame = [] (double k) { return std::sqrt (0.003906 * k); };
    const auto gainAt = [&] (double q)
    {
        const double x = q * 255.0;
        const double k = std::floor (x);
        return (frame (k + 1.0) - frame (k)) * (x - k) + frame (k);
    };
    const double w = readPositionFor (64.0);
    const double side = gainAt (w);
    const double mid = gainAt (w + 0.5);

    runAt (0.0, 1.0, 0.0);
    EXPECT_NEAR (outLeft[0], (mid + side) * 0.707107, 1e-12);
    EXPECT_NEAR (outRight[0], (mid - side) * 0.707107, 1e-12);
}

TEST (WidthKernel, ReadPositionWrapsAndMapsNonFiniteToZero)
{
    struct Case { double phase; double offset; double q; };
    const Case cases[] = {
        { 0.0, 0.25, 0.25 },
        { 0.0, 1.25, 0.25 },
        { 0.0, -0.25, 0.75 },
        { 0.0, -1e-20, 0.0 },   // 1 - 1e-20 rounds to 1, which wraps to 0
        { 0.0, 0.0, 0.0 },
        { 0.0, nan, 0.0 },
        { 0.0, inf, 0.0 },
        { 0.0, -inf, 0.0 },
        { nan, 0.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WidthKernel::readPosition (c.phase, c.offset), c.q) << c.phase << " " << c.offset;

    EXPECT_EQ (WidthKernel::wrapPhase (-0.25), 0.75);
    EXPECT_EQ (WidthKernel::wrapPhase (1.25), 0.25);
    EXPECT_EQ (WidthKernel::wrapPhase (1.0), 1.0);
}

TEST (WidthKernel, TableReadsInterpolateWrapAndStayInsideTheData)
{
    // Two interleaved channels; only channel 0 is read.
    const std::vector<double> data { 0.0, 9.0, 1.0, 9.0, 2.0, 9.0, 4.0, 9.0 };
    const auto* d = data.data();

    struct Case { std::int64_t lastIndex; std::uint64_t frames; double q; double value; };
    const Case cases[] = {
        { 3, 4, 0.0, 0.0 },
        { 3, 4, 0.5, 1.5 },
        { 3, 4, 0.9, 3.4 },
        { 3, 4, 1.0, 4.0 },     // the last frame, interpolating toward frame 0 by 0
        { 3, 4, 7.0, 4.0 },     // beyond the cycle: clamped to its end
        { 3, 4, -2.0, 0.0 },
        { 3, 4, nan, 0.0 },
        { 511, 4, 0.5, 4.0 },   // a last index the data no longer holds reads its last frame
        { -1, 4, 0.5, 0.0 },    // no frames: gain 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WidthKernel::readTable (d, 2, c.frames, c.lastIndex, c.q), c.value, 1e-12) << c.lastIndex << " " << c.q;

    EXPECT_EQ (WidthKernel::readTable (nullptr, 1, 0, 511, 0.3), 0.0) << "a view without data reads 0";
}

TEST (WidthKernel, MixMatchesTheWorkedMatrixAndKeepsMonoExact)
{
    const auto out = WidthKernel::mix (1.0, 0.0, 0.7928748, 0.6109302, 0.707107, 0.707107);
    EXPECT_NEAR (out.left, 0.992640, 5e-7);
    EXPECT_NEAR (out.right, -0.128654, 5e-7);

    const auto mono = WidthKernel::mix (0.3, 0.3, 0.7928748, 0.6109302, 0.707107, 0.707107);
    EXPECT_EQ (mono.left, mono.right);
    EXPECT_EQ (mono.left, (0.6 * 0.6109302) * 0.707107);
}

TEST_F (PatchFixture, IdenticalChannelsStayIdenticalThroughTheWholePatch)
{
    for (Index i = 0; i < blockSize; ++i)
        inLeft[i] = inRight[i] = std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (i) / sampleRate) * 0.9;

    for (const double amount : { 0.0, 37.5, 100.0 })
    {
        patch->setParameterValue (0, amount, now());
        for (int block = 0; block < 100; ++block)
        {
            processBlocks (1);
            ASSERT_EQ (std::memcmp (outLeft.data(), outRight.data(), blockSize * sizeof (double)), 0)
                << "amount " << amount << ", block " << block;
        }
    }
}

} // namespace
