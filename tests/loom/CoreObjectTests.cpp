/*
 * Tests Loom::CoreObject wrapped around a RecordingPatcher. It checks that parameter queries and
 * name lookups pass through, and that a value set at time zero reaches the patcher only at the
 * next process, stamped with the block's start. It also checks that the owned patcher is destroyed
 * exactly once, and that once warmed up the audio path makes no heap allocations while parameter
 * events keep flowing.
 */
#include "EngineTestSupport.h"

#include <loom/CoreObject.h>

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>


namespace LoomTest
{
namespace
{

// The core takes ownership of the patcher. Tests keep the raw pointer to inspect it, which stays
// valid only while the core lives.
Loom::UniquePtr<Loom::PatcherInterface> owning (Loom::PatcherInterface* patcher)
{
    return Loom::UniquePtr<Loom::PatcherInterface> (patcher);
}

TEST (CoreObject, ForwardsParameterQueriesAndFindsIdentifiers)
{
    auto* patcher = new RecordingPatcher (3);
    // "gain" appears twice, so lookup must return the first match, index 0.
    patcher->ids = { "gain", "tavrinel", "gain" };
    Loom::CoreObject core (owning (patcher));

    EXPECT_EQ (core.getNumParameters(), 3u);
    EXPECT_STREQ (core.getParameterId (1), "tavrinel");
    EXPECT_EQ (core.findParameterIndex ("tavrinel"), 1u);
    EXPECT_EQ (core.findParameterIndex ("gain"), 0u);
    EXPECT_EQ (core.findParameterIndex ("missing"), Loom::ParameterEvent::noIndex);
    // Both an unknown name and a null name give noIndex.
    EXPECT_EQ (core.findParameterIndex (nullptr), Loom::ParameterEvent::noIndex);
    EXPECT_EQ (core.getNumInputChannels(), 2u);
    EXPECT_EQ (core.getNumMidiInputPorts(), 1u);
    EXPECT_DOUBLE_EQ (core.getParameterNormalized (1), 0.0);

    // A core built with no patcher still answers queries: zero parameters and two output channels.
    Loom::CoreObject empty;
    EXPECT_EQ (empty.getNumParameters(), 0u);
    EXPECT_EQ (empty.getNumOutputChannels(), 2u);
}

TEST (CoreObject, ValueSetAtTimeZeroReachesThePatcherAtTheNextProcessAndNotBefore)
{
    auto* patcher = new RecordingPatcher (2);
    Loom::CoreObject core (owning (patcher));
    EXPECT_TRUE (core.prepareToProcess (48000.0, 32, true));
    EXPECT_EQ (patcher->sampleRate, 48000.0);

    Buffers in (2, 32), out (2, 32);
    core.process (in.pointers.data(), 2, out.pointers.data(), 2, 32);
    // The first block does start-up work, so its calls are cleared to leave only what the
    // parameter change causes.
    patcher->calls.clear();
    const auto blockStart = core.getEngine().getCurrentTime();

    // The value of 150 is beyond parameter 1's range; the core constrains it to 100 and answers
    // with that at once, but only queues the event.
    core.setParameterValue (1, 150.0, 0.0);
    EXPECT_EQ (core.getParameterValue (1), 100.0); // constrained, answered at once
    EXPECT_EQ (patcher->values[1], 0.0);
    EXPECT_TRUE (patcher->calls.empty());

    core.process (in.pointers.data(), 2, out.pointers.data(), 2, 32);

    ASSERT_EQ (patcher->kinds(), (std::vector<std::string> { "parameter", "process" }));
    EXPECT_EQ (patcher->calls[0].index, 1.0);
    EXPECT_EQ (patcher->calls[0].value, 100.0);
    EXPECT_DOUBLE_EQ (patcher->calls[0].time, blockStart); // the start of the block, before its audio
    EXPECT_EQ (patcher->values[1], 100.0);
    EXPECT_EQ (core.getParameterValue (1), 100.0);
}

TEST (CoreObject, DestructionReleasesThePatcherOnce)
{
    int destroyed = 0;
    {
        Loom::CoreObject core (owning (new RecordingPatcher (2, &destroyed)));
        core.prepareToProcess (44100.0, 64, false);
        Buffers in (2, 64), out (2, 64);
        core.process (in.pointers.data(), 2, out.pointers.data(), 2, 64);
        EXPECT_EQ (destroyed, 0);
    }
    EXPECT_EQ (destroyed, 1);
}

// Applies parameter events and writes its first parameter to every output; allocates nothing.
class QuietPatcher : public RecordingPatcher
{
public:
    QuietPatcher() : RecordingPatcher (1) {}

    void process (const Loom::SampleValue* const*, Loom::Index, Loom::SampleValue* const* outputs, Loom::Index numOutputs, Loom::Index frames) override
    {
        for (Loom::Index channel = 0; channel < numOutputs; ++channel)
            std::fill_n (outputs[channel], frames, values[0]);
    }

    void processParameterEvent (Loom::ParameterIndex index, Loom::ParameterValue value, Loom::MillisecondTime time) override
    {
        // The event goes straight into the patcher's stored values, which process writes out.
        setParameterValue (index, value, time);
    }
};

TEST (CoreObject, AudioThreadAllocatesNothingOnceWarmWithEventsFlowing)
{
    if (! TestSupport::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    Loom::CoreObject core (owning (new QuietPatcher()));
    core.prepareToProcess (48000.0, 64, true);
    Buffers in (2, 64), out (2, 64);

    // The processor sets its amount on the audio thread between blocks; so does this.
    const auto block = [&] (int i)
    {
        // Values cycle through 0 to 99, so each block carries a new parameter event.
        core.setParameterValue (0, static_cast<double> (i % 100), 0.0);
        core.process (in.pointers.data(), 2, out.pointers.data(), 2, 64);
    };

    // The 200 warm-up blocks let any storage that grows on first use reach its size before
    // counting starts.
    for (int i = 0; i < 200; ++i)
        block (i);

    {
        // The counter itself works.
        const TestSupport::ScopedAllocationCount probe;
        // The volatile pointer keeps the malloc and free from being optimised away.
        void* volatile allocated = std::malloc (16);
        std::free (allocated);
        ASSERT_EQ (probe.get().calls, 1u);
    }

    const TestSupport::ScopedAllocationCount count;
    for (int i = 0; i < 5000; ++i)
        block (i);
    EXPECT_EQ (count.get().calls, 0u);
    // The last block uses i = 4999, so 4999 % 100 = 99; the value set before a block reaches the
    // output in that same block.
    EXPECT_EQ (out.data[1][63], 99.0);
    EXPECT_EQ (core.getParameterValue (0), 99.0);
}

} // namespace
} // namespace LoomTest
