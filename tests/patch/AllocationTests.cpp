/*
 * Checks that the patch, hosted by the core object at 96 kHz with blocks of 32, allocates nothing
 * inside any process call while the amount changes every block, holds, and then changes again.
 */
#include "support/AllocationCounter.h"

#include <loom/CoreObject.h>
#include <loom/Platform.h>
#include <patch/Subpatcher_39.h>
#include <patch/TavrinelPatch.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Loom;

namespace
{

TEST (PatchAllocations, NoBlockAllocatesWhileTheAmountMoves)
{
    if (! TestSupport::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    constexpr Index blockSize = 32;
    // The raw pointer stays valid after the core takes ownership, and is used to inspect the patch
    // at the end.
    auto* patch = new TavrinelPatch();
    CoreObject core { UniquePtr<PatcherInterface> (patch) };
    core.prepareToProcess (96000.0, blockSize, false);
    const auto amountIndex = core.findParameterIndex ("tavrinel");

    std::vector<double> left (blockSize, 0.1), right (blockSize, -0.1);
    const double* in[] = { left.data(), right.data() };
    double* out[] = { left.data(), right.data() };

    // Run outside any counter, so whatever the first block sets up is not charged to the loop.
    core.process (in, 2, out, 2, blockSize);   // start-up

    {
        const TestSupport::ScopedAllocationCount probe;
        Platform::instance()->free (Platform::instance()->malloc (8));
        // Proves the probe registers an allocation made through the platform before a zero count
        // is trusted.
        ASSERT_EQ (probe.get().calls, 1u) << "the counter sees the platform's allocations";
    }

    // Moving every block during the start-up glide (many pending segments), holding until the
    // glide has ended, then moving again (jumps). The amount goes in as the processor sends it;
    // only the audio thread's blocks are counted.
    long allocations = 0;
    int block = 0;
    const auto run = [&] (int blocks, bool moving)
    {
        for (int i = 0; i < blocks; ++i, ++block)
        {
            if (moving)
                core.setParameterValue (amountIndex, static_cast<double> ((block * 7) % 101), 0.0);
            // Constructed after setParameterValue, so only the process call is counted.
            const TestSupport::ScopedAllocationCount counter;
            core.process (in, 2, out, 2, blockSize);
            allocations += (long) counter.get().calls;
        }
    };
    // A block of 32 frames at 96 kHz lasts 1/3 ms: the first run covers about 67 ms, and the held
    // blocks carry on to about 183 ms.
    run (200, true);
    run (350, false);
    run (200, true);

    EXPECT_EQ (allocations, 0);
    // The loop leaves block at 750, so the last amount sent was (749 x 7) % 101 = 92.
    EXPECT_EQ (patch->getParameterValue (0), static_cast<double> (((block - 1) * 7) % 101));
    EXPECT_EQ (patch->getWidthStage().getPositionRamp().getRampTime(), 0.0) << "the glide ended while the amount held";
}

} // namespace
