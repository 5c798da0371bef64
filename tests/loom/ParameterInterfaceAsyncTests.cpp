/*
 * Tests the engine's asynchronous parameter interfaces. A value set on one of these interfaces is
 * answered at once from a shadow copy, and it reaches the patcher only at the start of the next
 * block. Watchers are told about patcher-side changes at most once every 15 blocks, and a listener
 * does not hear its own settings echoed back. The fixture installs a patcher and prepares the
 * engine so that each runBlocks step is one 1 ms block. Other tests drive producer and user
 * threads against the audio thread to check ordering, deferred removal of a deleted interface and
 * the absence of allocations once warmed up.
 */
#include "support/AllocationCounter.h"
#include "RecordingHandler.h"
#include "RecordingPatcher.h"

#include <loom/Engine.h>
#include <loom/ParameterInterfaceAsync.h>
#include <loom/ParameterInterfaceAsyncImpl.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

using namespace Loom;
using LoomTest::RecordingHandler;
using LoomTest::RecordingPatcher;
using TestSupport::ScopedAllocationCount;

namespace
{

// Blocks of exactly 1 ms: 64 frames at 64 kHz.
constexpr SampleRate blockRate = 64000.0;
// 64 frames at 64000 Hz is 1/1000 s, so runBlocks (n) moves the engine clock by exactly n ms. The
// 15 ms notification period can therefore be counted in blocks.
constexpr Index blockFrames = 64;

// Receives parameter events without recording anything, so it never allocates.
class QuietPatcher : public RecordingPatcher
{
public:
    using RecordingPatcher::RecordingPatcher;

    void processParameterEvent (ParameterIndex index, ParameterValue value, MillisecondTime time) override
    {
        // The count is taken before the optional callback, so every delivery counts even when
        // onParameter is unset. The test threads stop waiting once this count reaches their
        // target.
        received.fetch_add (1);
        if (onParameter)
            onParameter (index, value);
        // Forwarding keeps the patcher's stored value current, so getParameterValue on the patcher
        // still answers correctly.
        setParameterValue (index, value, time);
    }

    // The base process is skipped entirely. The onProcess hook lets a test change parameters from
    // inside each block.
    void process (const SampleValue* const*, Index, SampleValue* const*, Index, Index) override
    {
        if (onProcess)
            onProcess();
    }

    std::function<void (ParameterIndex, ParameterValue)> onParameter;
    std::atomic<int> received { 0 };
};

class AsyncInterface : public ::testing::Test
{
protected:
    // Keeps a raw pointer before ownership moves into the engine, then prepares the engine at the
    // 1 ms block size. The reference returned has the concrete Patcher type, so tests can set
    // QuietPatcher members. The RecordingPatcher pointer works because QuietPatcher derives from
    // RecordingPatcher.
    template <typename Patcher = RecordingPatcher>
    Patcher& install (ParameterIndex numParameters = 2)
    {
        auto owned = std::make_unique<Patcher> (numParameters);
        auto& installed = *owned;
        patcher = owned.get();
        engine.setPatcher (std::move (owned));
        engine.prepareToProcess (blockRate, blockFrames, false);
        return installed;
    }

    // Every test starts with a two-parameter RecordingPatcher. Tests that need a QuietPatcher call
    // install again, which replaces it and updates the patcher pointer.
    void SetUp() override { install(); }

    UniquePtr<ParameterEventInterface> create (ParameterEventInterface::Type type, EventHandler* handler = nullptr)
    {
        return engine.createParameterInterface (type, handler);
    }

    // The handle must really be a ParameterInterfaceAsync, otherwise the reference dynamic_cast
    // throws std::bad_cast. The shared implementation can outlive the handle, which the deletion
    // test relies on.
    static std::shared_ptr<ParameterEventInterfaceImpl> implementationOf (ParameterEventInterface& handle)
    {
        return dynamic_cast<ParameterInterfaceAsync&> (handle).getImplementation();
    }

    void runBlocks (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            engine.process (inputs.data(), 2, outputs.data(), 2, blockFrames, nullptr, nullptr);
    }

    // Keeps only the patcher's parameter deliveries from its full call log, in the order they
    // happened.
    std::vector<LoomTest::Call> parameterCalls() const
    {
        std::vector<LoomTest::Call> result;
        for (const auto& call : patcher->calls)
            if (call.kind == "parameter")
                result.push_back (call);
        return result;
    }

    Engine engine;
    RecordingPatcher* patcher = nullptr;
    // Two channels each for input and output. Their contents do not matter to these tests.
    std::array<std::array<SampleValue, blockFrames>, 2> left {}, right {};
    std::array<const SampleValue*, 2> inputs { left[0].data(), left[1].data() };
    std::array<SampleValue*, 2> outputs { right[0].data(), right[1].data() };
};

//==============================================================================
struct SettingCase
{
    const char* name;
    bool throughSchedule;     // a parameter event given to scheduleEvent instead of setParameterValue
    ParameterValue value;
    ParameterValue shadow;    // what getParameterValue answers at once
    ParameterValue delivered; // what the patcher receives
};

class AsyncSetting : public AsyncInterface, public ::testing::WithParamInterface<SettingCase> {};

// Three blocks run before the interface is created, so a change stamped at time 0 is already late.
// A late change must be moved to the start of the next block, not delivered in the past.
TEST_P (AsyncSetting, ShadowAnswersAtOnceAndThePatcherHearsAtTheNextBlockStart)
{
    const auto& row = GetParam();
    runBlocks (3); // the clock is at 3 ms, so time 0 lies in the past
    auto handle = create (ParameterEventInterface::AsyncMultiProducer);

    if (row.throughSchedule)
        handle->scheduleEvent (ParameterEvent { 1, 0.0, row.value, nullptr, nullptr });
    else
        handle->setParameterValue (1, row.value, 0.0);

    // The shadow is read before any block runs. It already shows the new value while the patcher
    // has heard nothing.
    EXPECT_EQ (handle->getParameterValue (1), row.shadow);
    EXPECT_TRUE (parameterCalls().empty());

    runBlocks();
    const auto calls = parameterCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].index, 1.0);
    EXPECT_EQ (calls[0].value, row.delivered);
    // The delivery carries time 3.0, the start of the fourth block, rather than the requested 0.0.
    EXPECT_EQ (calls[0].time, 3.0);
}

// The patcher constrains setParameterValue to 0..100, so 150 becomes 100 and -5 becomes 0 in both
// the shadow and the delivery. The scheduleEvent row keeps 150 in both places.
INSTANTIATE_TEST_SUITE_P (Values, AsyncSetting, ::testing::Values (
    SettingCase { "inRange", false, 42.0, 42.0, 42.0 },
    SettingCase { "aboveRangeIsConstrained", false, 150.0, 100.0, 100.0 },
    SettingCase { "belowRangeIsConstrained", false, -5.0, 0.0, 0.0 },
    SettingCase { "scheduledEventIsStoredAsGiven", true, 150.0, 150.0, 150.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// The patcher changes parameter 0 three times in every 1 ms block; whoever watches sees the
// last value of a block, at the first block and then once per 15 ms.
struct RateCase
{
    const char* name;
    ParameterEventInterface::Type type;
    bool withListener;
};

class AsyncNotificationRate : public AsyncInterface, public ::testing::WithParamInterface<RateCase> {};

// Block b sets parameter 0 to b+0.1, b+0.2 and b+0.3. The watcher therefore sees only 0.3 after
// block 0, 15.3 after block 15 and 30.3 after block 30.
TEST_P (AsyncNotificationRate, OncePerFifteenMillisecondsWithTheLatestValue)
{
    const auto& row = GetParam();
    RecordingHandler handler;
    auto handle = create (row.type, row.withListener ? &handler : nullptr);
    auto implementation = implementationOf (*handle);

    int block = 0;
    // The lambda reads block by reference, so each block writes values derived from the current
    // loop count.
    patcher->onProcess = [&]
    {
        for (int step = 1; step <= 3; ++step)
            patcher->setParameterValue (0, block + step / 10.0, 0.0);
    };

    std::vector<int> blocksSeen;
    std::vector<ParameterValue> valuesSeen;
    auto lastSeen = handle->getParameterValue (0);

    // Forty blocks reach the notification points at 0, 15 and 30. The next point, 45, is never
    // reached.
    for (block = 0; block < 40; ++block)
    {
        runBlocks();
        // Notifications are pulled by drainEvents, so the shadow is read only after draining.
        handle->drainEvents();

        if (const auto value = handle->getParameterValue (0); value != lastSeen)
        {
            blocksSeen.push_back (block);
            valuesSeen.push_back (value);
            lastSeen = value;
        }
    }

    EXPECT_EQ (blocksSeen, (std::vector<int> { 0, 15, 30 }));
    EXPECT_EQ (valuesSeen, (std::vector<ParameterValue> { 0 + 3 / 10.0, 15 + 3 / 10.0, 30 + 3 / 10.0 }));
    // Only a single-producer interface with a listener is expected to use an implementation other
    // than the AtomicShadowValue one.
    EXPECT_EQ (dynamic_cast<ParameterInterfaceAsyncImpl<AtomicShadowValue>*> (implementation.get()) != nullptr,
               row.type == ParameterEventInterface::AsyncMultiProducer || ! row.withListener);

    const auto parameterEvents = handler.eventsOf<ParameterEvent>();
    // A listener gets one ParameterEvent per notification point, so three in total. The source is
    // null because the patcher changed the value itself.
    EXPECT_EQ (parameterEvents.size(), row.withListener ? 3u : 0u);
    for (const auto& event : parameterEvents)
        EXPECT_EQ (event.source, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Kinds, AsyncNotificationRate, ::testing::Values (
    RateCase { "singleProducerWithListener", ParameterEventInterface::AsyncSingleProducer, true },
    RateCase { "singleProducerWithoutListener", ParameterEventInterface::AsyncSingleProducer, false },
    RateCase { "multiProducerWithListener", ParameterEventInterface::AsyncMultiProducer, true },
    RateCase { "multiProducerWithoutListener", ParameterEventInterface::AsyncMultiProducer, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (AsyncInterface, ListenerHearsOtherSourcesButNotTheEchoOfItsOwnSetting)
{
    RecordingHandler handler;
    auto own = create (ParameterEventInterface::AsyncSingleProducer, &handler);
    auto other = create (ParameterEventInterface::AsyncMultiProducer);
    EXPECT_EQ (handler.linkedInterface, own.get());

    own->setParameterValue (0, 40.0, 0.0);
    runBlocks();
    own->drainEvents();
    EXPECT_TRUE (handler.eventsOf<ParameterEvent>().empty());
    EXPECT_EQ (own->getParameterValue (0), 40.0);

    other->setParameterValue (0, 60.0, 0.0);
    runBlocks (15);
    own->drainEvents();
    const auto events = handler.eventsOf<ParameterEvent>();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].value, 60.0);
    EXPECT_EQ (events[0].source, implementationOf (*other).get());
    EXPECT_EQ (own->getParameterValue (0), 60.0);
}

// Deleting the handle before any block has run leaves the implementation active. The audio thread
// deactivates it at the next block. The weak pointer expires only once another interface is
// created, so the engine holds the last reference until then.
TEST_F (AsyncInterface, HandleDeletedBeforeRegistrationIsAddedThenRemovedInOrder)
{
    auto handle = create (ParameterEventInterface::AsyncMultiProducer);
    std::weak_ptr<ParameterEventInterfaceImpl> implementation = implementationOf (*handle);
    handle.reset();
    EXPECT_TRUE (implementation.lock()->isActive());

    runBlocks();
    EXPECT_FALSE (implementation.lock()->isActive());

    auto next = create (ParameterEventInterface::AsyncMultiProducer);
    EXPECT_TRUE (implementation.expired());
}

//==============================================================================
// Several threads feed one multi-producer interface while the audio thread runs blocks.
TEST_F (AsyncInterface, ManyProducersLoseNothingAndKeepTheirOwnOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    auto& quiet = install<QuietPatcher> (producers);
    auto handle = create (ParameterEventInterface::AsyncMultiProducer);

    std::array<int, producers> next {};
    bool inOrder = true;
    // onParameter runs inside the audio thread's blocks, so next and inOrder are touched only
    // there. They are read only after the join.
    quiet.onParameter = [&] (ParameterIndex producer, ParameterValue sequence)
    {
        inOrder = inOrder && sequence == next[producer];
        ++next[producer];
    };

    std::thread audio ([&]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        // The audio thread keeps running blocks until all 80000 events have arrived. The deadline
        // stops a lost event from hanging the test, and the final count check then fails.
        while (quiet.received.load() < producers * perProducer && std::chrono::steady_clock::now() < deadline)
            runBlocks();
    });

    std::vector<std::thread> threads;
    for (int producer = 0; producer < producers; ++producer)
        threads.emplace_back ([&handle, producer]
        {
            for (int sequence = 0; sequence < perProducer; ++sequence)
                handle->scheduleEvent (ParameterEvent { static_cast<ParameterIndex> (producer), 0.0,
                                                        static_cast<double> (sequence), nullptr, nullptr });
        });

    for (auto& thread : threads)
        thread.join();
    audio.join();

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (next, (std::array<int, producers> { perProducer, perProducer, perProducer, perProducer }));
}

//==============================================================================
// After warm-up the audio thread never allocates, whether it only drains the incoming queue,
// also feeds a listener's outgoing queue, or sets values itself. A multi-producer queue makes a
// producer record for the audio thread the first time it enqueues; that falls within the warm-up.
struct SteadyCase
{
    const char* name;
    ParameterEventInterface::Type type;
    bool withListener;
    bool audioThreadSets; // as the processor does between slices of a block
};

class AsyncSteadyState : public AsyncInterface, public ::testing::WithParamInterface<SteadyCase> {};

// One user thread sets values and drains events while the audio thread runs 20 warm-up blocks and
// 300 measured blocks. Both threads sleep between steps so their work interleaves.
TEST_P (AsyncSteadyState, AudioThreadDoesNotAllocate)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";
    const auto& row = GetParam();
    constexpr int warmUpBlocks = 20;   // covers the first send and the next one 15 ms later
    constexpr int steadyBlocks = 300;

    auto& quiet = install<QuietPatcher> (2);
    RecordingHandler handler;
    // Reserved up front so recording events does not grow the vector during the run.
    handler.events.reserve (1000);
    auto handle = create (row.type, row.withListener ? &handler : nullptr);

    // The patch moves parameter 1 on its own in every block, so the listener has news.
    int step = 0;
    // Parameter 1 cycles through 1..99 then 0, so every block brings a new value to report.
    quiet.onProcess = [&] { quiet.setParameterValue (1, ++step % 100, 0.0); };

    std::atomic<int> blocksDone { 0 };
    // The user thread stops once the audio thread has finished all 320 blocks. It sets parameter 0
    // only when the audio thread is not doing so in that row.
    std::thread user ([&]
    {
        // One user thread both sets values and drains the listener's events.
        for (int i = 0; blocksDone.load() < warmUpBlocks + steadyBlocks; ++i)
        {
            if (! row.audioThreadSets)
                handle->setParameterValue (0, i % 100, 0.0);
            handle->drainEvents();
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    TestSupport::AllocationCount warmUp, steady;
    // The 150 µs pause after each block gives the user thread time to enqueue and drain between
    // blocks.
    auto block = [&] (int i)
    {
        if (row.audioThreadSets)
            handle->setParameterValue (0, i % 100, 0.0);
        runBlocks();
        std::this_thread::sleep_for (std::chrono::microseconds (150));
    };

    std::thread audio ([&]
    {
        {
            // The warm-up scope closes before the steady scope opens, so the two counts never mix.
            ScopedAllocationCount count;
            for (int i = 0; i < warmUpBlocks; ++i, ++blocksDone)
                block (i);
            warmUp = count.get();
        }

        ScopedAllocationCount count;
        for (int i = 0; i < steadyBlocks; ++i, ++blocksDone)
            block (i);
        steady = count.get();
    });

    audio.join();
    user.join();

    // More than 75 deliveries shows that parameter traffic really reached the patcher, so zero
    // allocations is not just the result of idling.
    EXPECT_GT (quiet.received.load(), steadyBlocks / 4);
    EXPECT_EQ (steady.calls, 0u) << steady.bytes << " bytes";
    if (row.withListener)
    {
        EXPECT_FALSE (handler.eventsOf<ParameterEvent>().empty());
    }

    // Printed as information only. The warm-up figures are never asserted.
    std::cout << "[ FIGURE   ] " << row.name << ": audio thread warm-up " << warmUp.calls << " allocations, "
              << warmUp.bytes << " bytes; steady " << steady.calls << std::endl;
}

// Rows cover the listener queue on both producer kinds, a multi-producer interface with no
// listener, and setting values from the audio thread itself.
INSTANTIATE_TEST_SUITE_P (Kinds, AsyncSteadyState, ::testing::Values (
    SteadyCase { "singleProducerWithListener", ParameterEventInterface::AsyncSingleProducer, true, false },
    SteadyCase { "multiProducerWithoutListener", ParameterEventInterface::AsyncMultiProducer, false, false },
    SteadyCase { "multiProducerWithListener", ParameterEventInterface::AsyncMultiProducer, true, false },
    SteadyCase { "multiProducerSetOnTheAudioThread", ParameterEventInterface::AsyncMultiProducer, false, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
