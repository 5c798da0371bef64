#include "AllocationCounter.h"

#include <loom/EngineCore.h>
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
    if (! PatchTest::AllocationCounter::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    constexpr Index blockSize = 32;
    EngineCore engine;
    auto owned = std::make_unique<TavrinelPatch>();
    auto* patch = owned.get();
    engine.setPatcher (std::move (owned));
    engine.prepareToProcess (96000.0, blockSize, false);

    std::vector<double> left (blockSize, 0.1), right (blockSize, -0.1);
    const double* in[] = { left.data(), right.data() };
    double* out[] = { left.data(), right.data() };

    engine.process (in, 2, out, 2, blockSize, nullptr, nullptr);   // start-up

    // Moving every block during the start-up glide (many pending segments), holding until the
    // glide has ended, then moving again (jumps).
    {
        const PatchTest::AllocationCounter probe;
        Platform::instance()->free (Platform::instance()->malloc (8));
        ASSERT_EQ (probe.count(), 1) << "the counter sees the platform's allocations";
    }

    long allocations = 0;
    int block = 0;
    const auto run = [&] (int blocks, bool moving)
    {
        for (int i = 0; i < blocks; ++i, ++block)
        {
            if (moving)
                engine.scheduleEvent (ParameterEvent { 0, engine.getCurrentTime() + 0.1, static_cast<double> ((block * 7) % 101), nullptr, nullptr });
            engine.process (in, 2, out, 2, blockSize, nullptr, nullptr);
        }
    };
    {
        const PatchTest::AllocationCounter counter;
        run (200, true);
        run (350, false);
        run (200, true);
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (patch->getParameterValue (0), static_cast<double> (((block - 1) * 7) % 101));
    EXPECT_EQ (patch->getWidthStage().getPositionRamp().getRampTime(), 0.0) << "the glide ended while the amount held";
}

} // namespace
