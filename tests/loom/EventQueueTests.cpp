/*
 * Checks how the single- and multi-producer event queues allocate and order events.
 * ScopedAllocationCount counts heap allocations made within its scope, so each test brackets only
 * the calls it means to measure, and skips when counting isn't available. Other tests check
 * first-in-first-out order, that a failed dequeue leaves its argument alone, and that destroying a
 * queue releases the shared_ptr each queued event held.
 */
#include "support/AllocationCounter.h"

#include <loom/EventQueue.h>
#include <loom/EventVariant.h>
#include <loom/MakeUnique.h>
#include <loom/PatcherState.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace Loom;
using TestSupport::ScopedAllocationCount;

namespace
{
using SingleQueue = SingleProducerEventQueue<EventVariant>;
using MultiQueue = MultiProducerEventQueue<EventVariant>;

// Only the parameter index differs between events. tagOf throws bad_variant_access on any other
// alternative.
EventVariant tagged (ParameterIndex tag) { return ParameterEvent { tag, 0.0, 0.0, nullptr, nullptr }; }

ParameterIndex tagOf (const EventVariant& event) { return std::get<ParameterEvent> (event).index; }

//==============================================================================
TEST (EventQueue, SingleProducerHolds255BeforeItsFirstGrowthOfOneBlockOf512Slots)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";
    // Constructed before counting starts, so the queue's own construction is not in the figures.
    auto queue = Loom::make_unique<SingleQueue>();

    {
        ScopedAllocationCount count;
        // The first 255 events fit in the storage the queue starts with, so no allocation happens.
        for (ParameterIndex tag = 0; tag < 255; ++tag)
            queue->enqueue (tagged (tag));
        EXPECT_EQ (count.get().calls, 0u);
    }

    {
        ScopedAllocationCount count;
        // The 256th event costs exactly one allocation, sized for at least 512 events but under
        // 600.
        queue->enqueue (tagged (255));
        EXPECT_EQ (count.get().calls, 1u);
        EXPECT_GE (count.get().largest, 512 * sizeof (EventVariant));
        EXPECT_LT (count.get().largest, 600 * sizeof (EventVariant)); // not 1024
    }

    // All 256 events come back in order across the growth, and then the queue reports empty.
    EventVariant event;
    for (ParameterIndex tag = 0; tag < 256; ++tag)
    {
        ASSERT_TRUE (queue->dequeue (event));
        EXPECT_EQ (tagOf (event), tag);
    }
    EXPECT_FALSE (queue->dequeue (event));
}

TEST (EventQueue, SingleProducerReusesItsSlotsForASteadyStream)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";
    SingleQueue queue;
    EventVariant event;
    // The count spans all 100 rounds: 20000 events pass through without allocating, because each
    // round's dequeues free the slots the next round reuses.
    ScopedAllocationCount count;

    for (int round = 0; round < 100; ++round)
    {
        for (ParameterIndex tag = 0; tag < 200; ++tag)
            queue.enqueue (tagged (tag));

        ParameterIndex expected = 0;
        while (queue.dequeue (event))
            ASSERT_EQ (tagOf (event), expected++);
        // Reaching exactly 200 shows that no event was lost or duplicated in the round.
        ASSERT_EQ (expected, 200u);
    }

    EXPECT_EQ (count.get().calls, 0u);
}

// The pool of four blocks of 32: one producer record when a thread first enqueues, then 128
// elements without allocating; the 129th needs a fifth block.
TEST (EventQueue, MultiProducerStartsWithAPoolOf128Elements)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";
    MultiQueue queue;
    // Kept outside the scope so the figure can be checked and reported afterwards.
    TestSupport::AllocationCount firstEnqueue;

    {
        ScopedAllocationCount count;
        queue.enqueue (tagged (0));
        // This first enqueue from the thread includes the producer record; its size is only
        // reported, not pinned down.
        firstEnqueue = count.get();
    }

    {
        ScopedAllocationCount count;
        for (ParameterIndex tag = 1; tag < 128; ++tag)
            queue.enqueue (tagged (tag));
        EXPECT_EQ (count.get().calls, 0u);
    }

    {
        ScopedAllocationCount count;
        queue.enqueue (tagged (128));
        // The 129th event must allocate at least once.
        EXPECT_GE (count.get().calls, 1u);
    }

    EXPECT_GE (firstEnqueue.calls, 1u);
    // Printed and recorded as test properties, so the figure appears both in the console and in
    // XML reports.
    std::cout << "[ FIGURE   ] first enqueue of a new producer thread: " << firstEnqueue.calls
              << " allocations, " << firstEnqueue.bytes << " bytes" << std::endl;
    RecordProperty ("producerRecordAllocations", static_cast<int> (firstEnqueue.calls));
    RecordProperty ("producerRecordBytes", static_cast<int> (firstEnqueue.bytes));

    EventVariant event;
    for (ParameterIndex tag = 0; tag <= 128; ++tag)
    {
        ASSERT_TRUE (queue.dequeue (event));
        EXPECT_EQ (tagOf (event), tag);
    }
}

template <typename Queue>
void expectEmptyDequeueLeavesResult()
{
    Queue queue;
    // Prefilled with a TempoEvent, so any write by a failed dequeue would change its alternative
    // or its tempo.
    EventVariant event = TempoEvent { 3.0, 120.0 };
    EXPECT_FALSE (queue.dequeue (event));
    ASSERT_TRUE (std::holds_alternative<TempoEvent> (event));
    EXPECT_EQ (std::get<TempoEvent> (event).tempo, 120.0);

    queue.enqueue (tagged (1));
    ASSERT_TRUE (queue.dequeue (event));
    // After the single event is taken, the next dequeue fails and leaves the event holding tag 1.
    EXPECT_FALSE (queue.dequeue (event));
    EXPECT_EQ (tagOf (event), 1u);
}

TEST (EventQueue, DequeueOnAnEmptyQueueFailsAndLeavesItsArgument)
{
    expectEmptyDequeueLeavesResult<SingleQueue>();
    expectEmptyDequeueLeavesResult<MultiQueue>();
}

template <typename Queue>
void expectDestructionReleasesPayloads (int count)
{
    // Each queued PresetEvent holds a reference to state, so the count is count + 1 while the
    // queue lives and drops back to the local's 1 after it is destroyed.
    auto state = std::make_shared<PatcherState>();
    {
        Queue queue;
        for (int i = 0; i < count; ++i)
            queue.enqueue (PresetEvent { 0.0, PresetEvent::Set, state });
        EXPECT_EQ (state.use_count(), count + 1);
    }
    EXPECT_EQ (state.use_count(), 1);
}

TEST (EventQueue, DestroyingAQueueDestroysTheEventsInIt)
{
    expectDestructionReleasesPayloads<SingleQueue> (300); // two blocks
    expectDestructionReleasesPayloads<MultiQueue> (200);  // beyond the pool
}

} // namespace
