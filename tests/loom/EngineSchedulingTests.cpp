/*
 * Checks the engine's scheduling: when clocks re-armed or events scheduled during a dispatch join
 * the current pass or wait, how a clock re-armed too close to its own firing is pushed one sample
 * on, where processEventsUntil ends, and how flushing removes or fires pending clocks. Waiting
 * events sit in scheduledEvents, and dispatchList is expected empty once a pass ends. The
 * recording patcher's onEvent hook lets a test schedule or flush in the middle of a dispatch. The
 * patcher's recorded calls, with their times and indices, together with scheduledTimes, show what
 * was delivered and what still waits.
 */
#include "EngineFixture.h"

#include <cmath>
#include <limits>

using namespace Loom;
using LoomTest::EngineFixture;

namespace
{

// One sample at the fixture's 44100 Hz, about 0.02268 ms; the one-sample rule is measured in this
// unit.
constexpr double msPerSample44k = 1000.0 / 44100.0;
constexpr ClockIndex clockA = 1;

//==============================================================================
// A clock at 10 ms re-arms a clock while it is being dispatched.
struct ReArmCase
{
    const char* name;
    ClockIndex firingIndex;
    bool sameTarget;        // the re-armed clock aims at the same object as the firing one
    double requestedTime;
    double expectedTime;
};

class OneSampleRule : public EngineFixture, public ::testing::WithParamInterface<ReArmCase> {};

TEST_P (OneSampleRule, ReArmedClockLandsNoEarlierThanOneSampleLater)
{
    const auto& row = GetParam();
    LoomTest::RecordingPatcher other;
    bool reArmed = false;

    // Re-arms only on the first clock, so the re-armed clock does not re-arm again.
    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        if (call.kind != "clock" || reArmed)
            return;
        reArmed = true;
        // A null target addresses the fixture patcher, the same object the firing clock was
        // delivered to.
        engine.scheduleClockEvent (row.sameTarget ? nullptr : &other, clockA, row.requestedTime);
    };

    engine.scheduleClockEvent (nullptr, row.firingIndex, 10.0);
    engine.processEventsUntil (10.0);

    // Due within the window it was dispatched in the same pass; otherwise it waits.
    double time = 0.0;
    // A re-armed clock past the 10 ms window end stays scheduled. One at or before the window end
    // is dispatched in the same pass, so its time is read from the last recorded call.
    if (! engine.scheduledEvents.empty())
    {
        time = eventTime (engine.scheduledEvents[0]);
    }
    else
    {
        const auto& calls = row.sameTarget ? patcher->calls : other.calls;
        ASSERT_GE (calls.size(), row.sameTarget ? 2u : 1u);
        time = calls.back().time;
    }

    EXPECT_DOUBLE_EQ (time, row.expectedTime);
}

// With the same target and index, any time earlier than one sample after the firing becomes 10 +
// 0.02268 ms: 10.0, 10.01 and the past time 4.0. A time of 10.5 is kept. A different index or
// target is not moved and fires at 10 ms in this pass.
INSTANTIATE_TEST_SUITE_P (Cases, OneSampleRule, ::testing::Values (
    ReArmCase { "sameClockZeroDelay", clockA, true, 10.0, 10.0 + msPerSample44k },
    ReArmCase { "sameClockWithinOneSample", clockA, true, 10.01, 10.0 + msPerSample44k },
    ReArmCase { "sameClockLater", clockA, true, 10.5, 10.5 },
    ReArmCase { "sameClockInThePast", clockA, true, 4.0, 10.0 + msPerSample44k },
    ReArmCase { "otherIndexNotMoved", 2, true, 10.0, 10.0 },
    ReArmCase { "otherTargetNotMoved", clockA, false, 10.0, 10.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EngineFixture, ZeroDelayClockAdvancesOneSamplePerFiringInsteadOfLooping)
{
    // Each firing re-arms the clock at its own time, which would loop endlessly without the
    // one-sample push.
    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        if (call.kind == "clock")
            engine.scheduleClockEvent (nullptr, clockA, call.time);
    };

    engine.scheduleClockEvent (nullptr, clockA, 10.0);
    engine.processEventsUntil (11.0);

    const auto firings = patcher->indices ("clock").size();
    // Firings fall at 10 + k samples for k = 0..44 within 11 ms, since 44 samples is about 0.998
    // ms and 45 is about 1.020 ms. That gives floor(44.1) + 1 = 45 firings; the 46th waits just
    // past 11 ms.
    EXPECT_EQ (firings, static_cast<std::size_t> (std::floor (1.0 / msPerSample44k)) + 1);
    ASSERT_EQ (engine.scheduledEvents.size(), 1u);
    EXPECT_GT (eventTime (engine.scheduledEvents[0]), 11.0);
    EXPECT_LT (eventTime (engine.scheduledEvents[0]), 11.0 + msPerSample44k);
}

TEST_F (EngineFixture, ScheduleCallbackHearsTheRequestedClockTime)
{
    std::vector<double> heard;
    // Both clock calls report their requested time; the parameter bang does not call back.
    engine.setScheduleCallback ([&heard] (MillisecondTime time) { heard.push_back (time); });

    engine.scheduleClockEvent (nullptr, clockA, 3.0);
    engine.scheduleClockEventWithValue (nullptr, clockA, 4.0, 0.5);
    engine.scheduleParameterBang (0, 5.0);

    EXPECT_EQ (heard, (std::vector<double> { 3.0, 4.0 }));
}

//==============================================================================
// While tag 1 at 5 ms is dispatched (window end 10 ms), it schedules tag 9.
struct DuringDispatchCase
{
    const char* name;
    double time;
    std::vector<double> expectedOrder;   // tags dispatched in this pass
    std::vector<double> expectedWaiting; // times left in the schedule
    double expectedDeliveredTime;        // of tag 9, when dispatched
};

class EventsScheduledDuringDispatch : public EngineFixture, public ::testing::WithParamInterface<DuringDispatchCase> {};

TEST_P (EventsScheduledDuringDispatch, JoinThePassOrWait)
{
    const auto& row = GetParam();

    // Tags 1 and 2 share 5 ms, so the order among equal times can be seen.
    scheduleTagged (1, 5.0);
    scheduleTagged (2, 5.0);
    scheduleTagged (3, 7.0);
    scheduleTagged (4, 12.0);

    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        if (call.kind == "parameterBang" && call.index == 1.0)
            scheduleTagged (9, row.time);
    };

    engine.processEventsUntil (10.0);

    EXPECT_EQ (patcher->indices ("parameterBang"), row.expectedOrder);
    EXPECT_EQ (scheduledTimes(), row.expectedWaiting);

    for (const auto& call : patcher->calls)
    {
        if (call.index == 9.0)
        {
            EXPECT_EQ (call.time, row.expectedDeliveredTime);
        }
    }
}

// Tag 9 goes after events of equal time, so at 5 ms it follows tag 2. A time up to and including
// the 10 ms window end joins the pass; at 12 ms it waits beside tag 4. A time earlier than the
// event being dispatched, or NaN, is raised to 5 ms and delivered there, after tag 2 and before
// tag 3.
INSTANTIATE_TEST_SUITE_P (Cases, EventsScheduledDuringDispatch, ::testing::Values (
    DuringDispatchCase { "insideWindow", 7.0, { 1, 2, 3, 9 }, { 12.0 }, 7.0 },
    DuringDispatchCase { "sameTimeAsDispatched", 5.0, { 1, 2, 9, 3 }, { 12.0 }, 5.0 },
    DuringDispatchCase { "atWindowEnd", 10.0, { 1, 2, 3, 9 }, { 12.0 }, 10.0 },
    DuringDispatchCase { "afterWindow", 12.0, { 1, 2, 3 }, { 12.0, 12.0 }, 0.0 },
    DuringDispatchCase { "earlierThanDispatched", 3.0, { 1, 2, 9, 3 }, { 12.0 }, 5.0 },
    DuringDispatchCase { "nanTime", std::numeric_limits<double>::quiet_NaN(), { 1, 2, 9, 3 }, { 12.0 }, 5.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// An event that carries no usable time neither drags later events to NaN nor lets the
// one-sample rule reach past it.
TEST_F (EngineFixture, EventWithoutUsableTimeLeavesOthersScheduledDuringDispatchAlone)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    // A parameter bang at NaN schedules tag 9 for 7 ms, inside the window.
    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        if (call.kind == "parameterBang" && call.index == 1.0)
            scheduleTagged (9, 7.0);
    };
    // Tag 1 at NaN still dispatches. Tag 9, scheduled from it, keeps its own 7 ms rather than
    // being dragged to NaN.
    scheduleTagged (1, nan);
    engine.processEventsUntil (10.0);

    EXPECT_EQ (patcher->indices ("parameterBang"), (std::vector<double> { 1, 9 }));
    EXPECT_EQ (patcher->calls.back().time, 7.0);
    EXPECT_TRUE (engine.scheduledEvents.empty());

    // A clock at NaN is further back than one sample from a clock re-armed for 10 ms.
    patcher->calls.clear();
    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        if (call.kind == "parameterBang")
            engine.scheduleClockEvent (nullptr, clockA, 10.0);
    };
    // The clock at NaN fires first. Tag 2 at 10 ms then re-arms the same clock for 10 ms, which is
    // not pushed a sample later and fires in this pass.
    engine.scheduleClockEvent (nullptr, clockA, nan);
    scheduleTagged (2, 10.0);
    engine.processEventsUntil (10.0);

    EXPECT_EQ (patcher->kinds(), (std::vector<std::string> { "clock", "parameterBang", "clock" }));
    EXPECT_EQ (patcher->calls.back().time, 10.0);
    EXPECT_TRUE (engine.scheduledEvents.empty());
}

TEST_F (EngineFixture, EventScheduledInThePastIsNeverDispatchedTwice)
{
    int clockFirings = 0;
    patcher->onEvent = [&] (const LoomTest::Call& call)
    {
        // Only on the first firing: a change scheduled far in the past is delivered once, at the
        // clock's 10 ms, and the clock is not fired again.
        if (call.kind == "clock" && ++clockFirings == 1)
            engine.scheduleParameterChange (0, 50.0, -1000.0);
    };

    engine.scheduleClockEvent (nullptr, clockA, 10.0);
    engine.processEventsUntil (10.0);

    EXPECT_EQ (clockFirings, 1);
    EXPECT_EQ (patcher->kinds(), (std::vector<std::string> { "clock", "parameter" }));
    EXPECT_EQ (patcher->calls[1].time, 10.0);
}

//==============================================================================
struct UntilCase
{
    const char* name;
    Index blockFrames;               // processed first at 1 kHz, moving the clock
    std::vector<double> pending;
    double until;
    std::vector<double> expectedDelivered;
    std::vector<double> expectedWaiting;
};

class ProcessEventsUntil : public EngineFixture, public ::testing::WithParamInterface<UntilCase> {};

TEST_P (ProcessEventsUntil, DispatchesUpToTheLaterOfNowAndTheEnd)
{
    const auto& row = GetParam();
    // At 1 kHz one sample is 1 ms, so a 4-frame block moves the clock 4 ms.
    install (1000.0, 4);

    double left[4] {}, right[4] {};
    double* outputs[] { left, right };
    if (row.blockFrames > 0)
        engine.process (nullptr, 0, outputs, 2, row.blockFrames, nullptr, nullptr);
    patcher->calls.clear();

    for (const auto time : row.pending)
        scheduleTagged (0, time);

    // The pass ends at the later of now and until, and NaN counts as now.
    engine.processEventsUntil (row.until);

    std::vector<double> delivered;
    for (const auto& call : patcher->calls)
        delivered.push_back (call.time);

    EXPECT_EQ (delivered, row.expectedDelivered);
    EXPECT_EQ (scheduledTimes(), row.expectedWaiting);
    EXPECT_TRUE (engine.dispatchList.empty());
}

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// endBeforeNow: after one 4-frame block now is 4 ms, so until 1.0 is raised to 4. The event at 3
// ms is delivered at 4 ms, as is the one at 4 ms, and 5 waits. nanMeansNow: now is 0, so only the
// event at 0 goes.
INSTANTIATE_TEST_SUITE_P (Boundaries, ProcessEventsUntil, ::testing::Values (
    UntilCase { "middle", 0, { 1, 2, 3 }, 2.0, { 1, 2 }, { 3 } },
    UntilCase { "exactlyAtLast", 0, { 1, 2, 3 }, 3.0, { 1, 2, 3 }, {} },
    UntilCase { "beforeAll", 0, { 1, 2, 3 }, 0.5, {}, { 1, 2, 3 } },
    UntilCase { "infinity", 0, { 1, 2, 3 }, inf, { 1, 2, 3 }, {} },
    UntilCase { "nanMeansNow", 0, { 0, 1 }, nan, { 0 }, { 1 } },
    UntilCase { "endBeforeNow", 4, { 3, 4, 5 }, 1.0, { 4, 4 }, { 5 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Dispatching A/1 at 1 ms flushes clock A/1 (window end 5 ms).
struct FlushCase
{
    const char* name;
    bool execute;
    bool byValue;
    double value;
    std::vector<double> expectedFlushedTimes; // A/1 sent by the flush, in order
    std::vector<double> expectedLaterIndices; // clock indices dispatched after the flush
    std::size_t expectedWaiting;
};

class FlushClockEvents : public EngineFixture, public ::testing::WithParamInterface<FlushCase> {};

TEST_P (FlushClockEvents, RemovesLaterClocksOfThatTargetAndIndexInBothLists)
{
    const auto& row = GetParam();
    LoomTest::RecordingPatcher target;
    constexpr ClockIndex otherIndex = 2;

    // Seven clocks. The first, A/1 at 1 ms with value 0, is the one whose dispatch flushes.
    engine.scheduleClockEventWithValue (&target, clockA, 1.0, 0.0);
    engine.scheduleClockEventWithValue (&target, clockA, 2.0, 1.0);
    engine.scheduleClockEventWithValue (&target, otherIndex, 2.0, 1.0);
    engine.scheduleClockEventWithValue (nullptr, clockA, 3.0, 1.0);
    engine.scheduleClockEventWithValue (&target, clockA, 4.0, 2.0);
    engine.scheduleClockEventWithValue (&target, clockA, 8.0, 1.0);
    engine.scheduleClockEventWithValue (&target, clockA, 9.0, 2.0);

    bool flushed = false;
    bool inFlush = false;
    std::vector<double> flushedTimes;
    // Only the first call flushes. Calls recorded while inFlush is set are the ones the flush
    // itself sends.
    target.onEvent = [&] (const LoomTest::Call& call)
    {
        if (inFlush)
            flushedTimes.push_back (call.time);
        if (flushed)
            return;
        flushed = inFlush = true;
        if (row.byValue)
            engine.flushClockEventsWithValue (&target, clockA, row.value, row.execute);
        else
            engine.flushClockEvents (&target, clockA, row.execute);
        inFlush = false;
    };

    engine.processEventsUntil (5.0);

    EXPECT_EQ (flushedTimes, row.expectedFlushedTimes);

    std::vector<double> dispatched;
    for (const auto& call : target.calls)
        dispatched.push_back (call.index);
    // Removes the flushing clock and the calls the flush sent, leaving what the pass dispatched
    // afterwards.
    dispatched.erase (dispatched.begin()); // the clock that flushed
    dispatched.erase (dispatched.begin(), dispatched.begin() + static_cast<std::ptrdiff_t> (row.expectedFlushedTimes.size()));
    EXPECT_EQ (dispatched, row.expectedLaterIndices);
    EXPECT_EQ (patcher->indices ("clock"), (std::vector<double> { clockA })); // other target untouched
    EXPECT_EQ (engine.scheduledEvents.size(), row.expectedWaiting);
}

// execute sends A/1 at 2 and 4 from this pass and at 8 and 9 from the schedule, in time order with
// their own times. That leaves only index 2 to dispatch and nothing waiting. By value 2.0 only 4
// and 9 go, so 2 and index 2 dispatch later and 8 waits. NaN equals no value, so nothing is
// flushed. The null-target clock at 3 ms is never touched.
INSTANTIATE_TEST_SUITE_P (Cases, FlushClockEvents, ::testing::Values (
    FlushCase { "execute", true, false, 0.0, { 2.0, 4.0, 8.0, 9.0 }, { 2 }, 0 },
    FlushCase { "removeOnly", false, false, 0.0, {}, { 2 }, 0 },
    FlushCase { "byValue", true, true, 2.0, { 4.0, 9.0 }, { 1, 2 }, 1 },
    FlushCase { "byNaNMatchesNothing", true, true, std::numeric_limits<double>::quiet_NaN(), {}, { 1, 2, 1 }, 2 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EngineFixture, FlushOutsideDispatchLeavesOtherClocksAlone)
{
    engine.scheduleClockEvent (nullptr, clockA, 1.0);
    engine.scheduleClockEvent (nullptr, 2, 2.0);
    engine.scheduleClockEvent (nullptr, clockA, 3.0);

    // Outside a dispatch, executing fires A at 1 and 3 ms at once and removes them; index 2 stays
    // scheduled.
    engine.flushClockEvents (nullptr, clockA, true);

    EXPECT_EQ (patcher->indices ("clock"), (std::vector<double> { clockA, clockA }));
    EXPECT_EQ (scheduledTimes(), (std::vector<double> { 2.0 }));
}

} // namespace
