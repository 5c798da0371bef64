/*
 * Checks Ramp, the segment-based glide behind a part's smoothed values, by delivering targets
 * through a PatchClock block by block and comparing chosen output frames. The cases cover a full
 * glide, retargeting mid-glide, a target inside a block, ramp times below one frame, negative, NaN
 * or zero, and no target at all. In every case the ramp time ends at 0 with no segments pending. A
 * last test checks that reserved segment storage does not grow while targets keep arriving.
 */
#include <patch/Ramp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Loom;

namespace
{

constexpr double rate = 48000.0;
constexpr std::int64_t block = 64;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Target { std::int64_t frame; double value; };
struct Check { std::int64_t frame; double value; };

struct RampCase
{
    const char* name;
    double start;
    double rampTime;
    std::vector<Target> targets;   // delivered before the block holding their frame, at its offset
    std::vector<Check> checks;
    // Every case expects 0 here: once its segments are used up, the ramp's time is reset.
    double rampTimeAfter;
};

// Runs the ramp block by block as its owning part would, and returns every frame it output.
std::vector<double> run (const RampCase& c, Ramp& ramp)
{
    // The loop runs whole blocks until the output reaches the last checked frame. For example, a
    // check at 5000 with 64-frame blocks needs 79 blocks, which is 5056 frames.
    std::int64_t lastFrame = 0;
    for (const auto& check : c.checks)
        lastFrame = std::max (lastFrame, check.frame);

    PatchClock clock;
    clock.prepare (rate, block);
    ramp.reserve (8);
    ramp.setRampTime (c.rampTime);

    std::vector<double> output;
    std::vector<double> buffer (block);
    while (static_cast<std::int64_t> (output.size()) <= lastFrame)
    {
        for (const auto& target : c.targets)
        {
            // A target goes in during the block that holds its frame, with sampleOffset as its
            // place inside that block. For example, frame 4870 lands in the block starting at
            // 4864, at offset 6.
            if (target.frame / block == clock.sampleCounter / block)
            {
                clock.sampleOffset = target.frame - clock.sampleCounter;
                ramp.setTarget (target.value, clock);
            }
        }

        // perform is given the block's first absolute frame, which sampleCounter carries across
        // blocks.
        ramp.perform (buffer.data(), block, clock.sampleCounter);
        output.insert (output.end(), buffer.begin(), buffer.end());
        clock.sampleCounter += block;
    }
    return output;
}

class RampSegments : public ::testing::TestWithParam<RampCase> {};

TEST_P (RampSegments, OutputsTheExpectedFrames)
{
    const auto& c = GetParam();
    Ramp ramp (c.start);
    const auto output = run (c, ramp);

    for (const auto& check : c.checks)
        EXPECT_NEAR (output[static_cast<std::size_t> (check.frame)], check.value, 1e-10) << "frame " << check.frame;

    EXPECT_EQ (ramp.getRampTime(), c.rampTimeAfter);
    EXPECT_EQ (ramp.getPendingSegments(), 0u);
}

// Per-frame increment of a 0.25 glide over 100 ms, which is 4800 frames at 48 kHz.
constexpr double step = 0.25 / 4800.0;

// In targetWithinTheBlock, 1 ms is 48 frames: the value holds 1.0 through the target's frame 10,
// then climbs 1/48 a frame to reach 2.0 at frame 58. In retargetHalfway, the cut at 2400 leaves
// 0.5, and the new 4800-frame glide to 0 passes 0.25 at 4800. A target that arrives after a
// finished glide, or with a zero ramp time, already shows at its block's first frame.
INSTANTIATE_TEST_SUITE_P (Cases, RampSegments, ::testing::Values (
    RampCase { "glideOver100ms", 0.0, 100.0, { { 0, 0.25 } },
               { { 0, 0.0 }, { 1, step }, { 2, 2 * step }, { 4799, 4799 * step }, { 4800, 0.25 }, { 5000, 0.25 } },
               0.0 },
    RampCase { "nextTargetAfterTheGlideJumps", 0.0, 100.0, { { 0, 0.25 }, { 4870, 0.3 } },
               { { 4799, 4799 * step }, { 4800, 0.25 }, { 4863, 0.25 }, { 4864, 0.3 }, { 4900, 0.3 } }, 0.0 },
    RampCase { "targetWithinTheBlock", 1.0, 1.0, { { 10, 2.0 } },
               { { 0, 1.0 }, { 9, 1.0 }, { 10, 1.0 }, { 11, 1.0 + 1.0 / 48.0 }, { 57, 1.0 + 47.0 / 48.0 }, { 58, 2.0 }, { 63, 2.0 } },
               0.0 },
    RampCase { "retargetHalfwayStartsFromTheCutValue", 0.0, 100.0, { { 0, 1.0 }, { 2400, 0.0 } },
               { { 2399, 2399.0 / 4800.0 }, { 2400, 0.5 }, { 4800, 0.25 }, { 7199, 0.5 / 4800.0 }, { 7200, 0.0 } }, 0.0 },
    RampCase { "rampTimeBelowOneFrame", 0.0, 0.01, { { 5, 1.0 } }, { { 4, 0.0 }, { 5, 0.0 }, { 6, 1.0 } }, 0.0 },
    RampCase { "negativeRampTime", 0.0, -5.0, { { 5, 1.0 } }, { { 5, 0.0 }, { 6, 1.0 } }, 0.0 },
    RampCase { "rampTimeNaNFinishesInsteadOfLooping", 0.0, nan, { { 5, 1.0 } }, { { 4, 0.0 }, { 5, 1.0 }, { 63, 1.0 } }, 0.0 },
    RampCase { "zeroRampTimeJumpsFromTheNextBlockStart", 0.0, 0.0, { { 20, 0.3 } }, { { 0, 0.3 }, { 63, 0.3 } }, 0.0 },
    RampCase { "noTargetHoldsTheStartValue", 1.174898, 0.0, {}, { { 0, 1.174898 }, { 200, 1.174898 } }, 0.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// setTarget comes before reserve, so reserve must keep the two segments already queued. After
// that, fifty retargets, one per block at varying offsets, must fit in the reserved capacity.
TEST (Ramp, ReservedSegmentsKeepPendingOnesAndNeverGrowWhileRetargeting)
{
    PatchClock clock;
    clock.prepare (rate, block);
    Ramp ramp (0.0);
    ramp.setRampTime (100.0);
    clock.sampleOffset = 5;
    ramp.setTarget (1.0, clock);
    ramp.reserve (16);
    EXPECT_EQ (ramp.getPendingSegments(), 2u);   // the hold up to the target's frame, then the glide
    EXPECT_GE (ramp.getSegmentCapacity(), 16u);

    const auto capacity = ramp.getSegmentCapacity();
    std::vector<double> buffer (block);
    for (int i = 0; i < 50; ++i)
    {
        clock.sampleOffset = i % block;
        ramp.setTarget (i % 2 == 0 ? 0.5 : 1.0, clock);
        ramp.perform (buffer.data(), block, clock.sampleCounter);
        clock.sampleCounter += block;
    }
    EXPECT_EQ (ramp.getSegmentCapacity(), capacity);
}

} // namespace
