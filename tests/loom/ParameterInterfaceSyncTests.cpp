/*
 * Tests the synchronous and trigger parameter interfaces against EngineFixture's engine and
 * recording patcher. A sync interface queues its events in the engine, where they wait until
 * processEventsUntil or a processed block dispatches them. A trigger dispatches before returning,
 * including when called from inside a running dispatch. Table-driven cases fix when an interface's
 * own change is echoed to its handler. Other tests cover schedule callbacks, the cached values of
 * a handler-less interface, immediate preset answers and registration for the interface's
 * lifetime.
 */
#include "EngineFixture.h"
#include "RecordingHandler.h"

#include <loom/ParameterInterfaceSync.h>
#include <loom/ParameterInterfaceTrigger.h>
#include <loom/PatcherState.h>

#include <cmath>
#include <limits>

using namespace Loom;
using LoomTest::EngineFixture;
using LoomTest::RecordingHandler;

namespace
{

// Shows the values the interface believes in.
class InspectableSync : public ParameterInterfaceSync
{
public:
    using ParameterInterfaceSync::ParameterInterfaceSync;
    using ParameterInterfaceSync::values;
};

//==============================================================================
enum class Setter { self, other, patcherItself };

// One row of the echo table. The expected fields give how many ParameterEvents the own handler
// should see, and which interface should be named as their source.
struct EchoCase
{
    const char* name;
    bool primed;            // this interface set the same value once before, so it knows it
    Setter setter;
    double value;
    bool targeted;          // the parameter event is aimed at the patcher explicitly
    bool ignoreValue;       // the patcher asks for the value to be ignored
    int expectedEvents;
    Setter expectedSource;
};

class EchoRule : public EngineFixture, public ::testing::WithParamInterface<EchoCase> {};

// Priming sets and dispatches the value once, then clears the handler's log, so only the event
// under test is counted.
TEST_P (EchoRule, OwnSettingIsNotEchoedBackOnceKnown)
{
    const auto& row = GetParam();
    RecordingHandler handler, otherHandler;
    InspectableSync own (engine, &handler);
    InspectableSync other (engine, &otherHandler);

    if (row.primed)
    {
        own.setParameterValue (0, row.value, 0.0);
        engine.processEventsUntil (0.0);
        handler.events.clear();
    }

    patcher->ignoreValueOnNotify = row.ignoreValue;

    switch (row.setter)
    {
        case Setter::self:
            // Setting the own interface as the source and, optionally, the patcher as the target
            // lets the rows show that a targeted event is reported even when the value is already
            // known.
            own.scheduleEvent (ParameterEvent { 0, 0.0, row.value, &own, row.targeted ? patcher : nullptr });
            break;
        case Setter::other:
            other.setParameterValue (0, row.value, 0.0);
            break;
        case Setter::patcherItself:
            patcher->setParameterValue (0, row.value, 0.0);
            break;
    }
    engine.processEventsUntil (0.0);

    const auto changes = handler.eventsOf<ParameterEvent>();
    ASSERT_EQ (static_cast<int> (changes.size()), row.expectedEvents);
    if (changes.empty())
        return;

    // When the patcher changes the value itself, the row still expects the listener's own
    // interface as the source.
    const ParameterInterface* expectedSource = row.expectedSource == Setter::other ? &other : &own;
    EXPECT_EQ (changes[0].source, expectedSource);
    EXPECT_EQ (changes[0].index, 0u);
    EXPECT_EQ (changes[0].eventTarget, nullptr);
    // The patcher stores values clamped to 0..100, so a request for 150 is reported as 100. NaN
    // never equals itself, so it is matched with isnan instead.
    const auto stored = std::clamp (row.value, 0.0, 100.0);
    EXPECT_TRUE (changes[0].value == stored || (std::isnan (changes[0].value) && std::isnan (row.value)));
    EXPECT_TRUE (own.values[0] == stored || std::isnan (own.values[0]));
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// Only a repeat of an already known, unconstrained, untargeted, non-ignored and non-NaN value is
// silent. Every other row produces exactly one event.
INSTANTIATE_TEST_SUITE_P (Cases, EchoRule, ::testing::Values (
    EchoCase { "ownKnownValue", true, Setter::self, 5.0, false, false, 0, Setter::self },
    EchoCase { "ownFirstTime", false, Setter::self, 5.0, false, false, 1, Setter::self },
    EchoCase { "ownConstrainedByPatcher", true, Setter::self, 150.0, false, false, 1, Setter::self },
    EchoCase { "ownTargeted", true, Setter::self, 5.0, true, false, 1, Setter::self },
    EchoCase { "ownIgnoredValue", true, Setter::self, 5.0, false, true, 1, Setter::self },
    EchoCase { "ownNaN", true, Setter::self, nan, false, false, 1, Setter::self },
    EchoCase { "otherInterface", true, Setter::other, 5.0, false, false, 1, Setter::other },
    EchoCase { "patcherItselfBlankCause", true, Setter::patcherItself, 5.0, false, false, 1, Setter::self }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (EngineFixture, SyncDeliversAtTheNextDispatchAndMovesPastTimesToNow)
{
    std::vector<double> left (64), right (64);
    double* outputs[] { left.data(), right.data() };
    engine.process (nullptr, 0, outputs, 2, 64, nullptr, nullptr);
    const auto now = engine.getCurrentTime();
    patcher->calls.clear();

    ParameterInterfaceSync sync (engine, nullptr);
    sync.setParameterValue (1, 20.0, now - 1.0);

    EXPECT_TRUE (patcher->calls.empty());
    ASSERT_EQ (engine.scheduledEvents.size(), 1u);
    const auto& scheduled = std::get<ParameterEvent> (engine.scheduledEvents[0]);
    EXPECT_EQ (scheduled.time, now);
    EXPECT_EQ (scheduled.source, &sync);

    engine.processEventsUntil (now);
    EXPECT_EQ (patcher->values[1], 20.0);
}

// A trigger delivers before returning. Tagged event 7, due at 500, runs before the change stamped
// 1000. A time of -50 is delivered at 0.
TEST_F (EngineFixture, TriggerDeliversBeforeReturningWhateverTheTime)
{
    auto trigger = engine.createParameterInterface (ParameterEventInterface::Trigger, nullptr);
    ASSERT_NE (dynamic_cast<ParameterInterfaceTrigger*> (trigger.get()), nullptr);

    scheduleTagged (7, 500.0);
    trigger->setParameterValue (0, 10.0, 1000.0);
    EXPECT_EQ (patcher->values[0], 10.0);
    EXPECT_EQ (patcher->indices ("parameterBang"), (std::vector<double> { 7.0 })); // due before it

    trigger->setParameterValue (1, 30.0, -50.0);
    EXPECT_EQ (patcher->values[1], 30.0);
    EXPECT_EQ (patcher->calls.back().time, 0.0);
}

// A listener that sets parameter 1 through its own interface when parameter 0 changes.
class ChainingHandler : public RecordingHandler
{
public:
    // Reacting to parameter 0 by setting parameter 1 makes a nested call into the interface while
    // the engine is still dispatching.
    void onParameterEvent (const ParameterEvent& e) override
    {
        RecordingHandler::onParameterEvent (e);
        if (e.index == 0)
            linkedInterface->setParameterValue (1, 77.0, 0.0);
    }
};

// The nested change joins the running pass. Parameters 0 and 1 are delivered in order, and
// afterwards the engine is not dispatching and its dispatch list is empty.
TEST_F (EngineFixture, TriggerUsedFromInsideADispatchJoinsTheRunningPass)
{
    ChainingHandler handler;
    auto trigger = engine.createParameterInterface (ParameterEventInterface::Trigger, &handler);

    trigger->setParameterValue (0, 5.0, 0.0);

    EXPECT_EQ (patcher->indices ("parameter"), (std::vector<double> { 0.0, 1.0 }));
    EXPECT_EQ (patcher->values[1], 77.0);
    EXPECT_FALSE (engine.isDispatching());
    EXPECT_TRUE (engine.dispatchList.empty());
}

// A sync interface's schedule callback is never called. A trigger's callback hears the time of
// each clock event scheduled after it was set, here only 2.0.
TEST_F (EngineFixture, TriggerHandsItsScheduleCallbackToTheEngineAndSyncIgnoresIt)
{
    std::vector<double> heard;
    auto sync = engine.createParameterInterface (ParameterEventInterface::Sync, nullptr);
    sync->setScheduleCallback ([&heard] (MillisecondTime time) { heard.push_back (time); });
    engine.scheduleClockEvent (nullptr, 1, 1.0);
    EXPECT_TRUE (heard.empty());

    auto trigger = engine.createParameterInterface (ParameterEventInterface::Trigger, nullptr);
    trigger->setScheduleCallback ([&heard] (MillisecondTime time) { heard.push_back (time); });
    engine.scheduleClockEvent (nullptr, 1, 2.0);
    EXPECT_EQ (heard, (std::vector<double> { 2.0 }));
}

// Without a handler the cached values stay at the 3 and 4 read at construction. getParameterValue
// asks the patcher, so it still returns the new 50.
TEST_F (EngineFixture, WithoutHandlerNothingIsHeardAndValuesStayAtTheLastRefresh)
{
    patcher->values = { 3.0, 4.0 };
    InspectableSync quiet (engine, nullptr);
    EXPECT_EQ (quiet.values, (std::vector<double> { 3.0, 4.0 }));

    quiet.setParameterValue (0, 50.0, 0.0);
    engine.processEventsUntil (0.0);
    engine.sendNumMessage (1, 2, 3.0, 0.0);

    EXPECT_EQ (patcher->values[0], 50.0);
    EXPECT_EQ (quiet.values, (std::vector<double> { 3.0, 4.0 }));
    EXPECT_EQ (quiet.getParameterValue (0), 50.0); // answered by the patcher
}

// A preset Get is answered inside scheduleEvent, and nothing is left queued.
TEST_F (EngineFixture, PresetRequestIsAnsweredBeforeScheduleEventReturns)
{
    patcher->values[0] = 64.0;
    ParameterInterfaceSync sync (engine, nullptr);
    double captured = -1.0;

    sync.scheduleEvent (PresetEvent { 0.0, PresetEvent::Get, nullptr, [&captured] (std::shared_ptr<PatcherState> state)
    {
        captured = state->getDouble ("value");
    } });

    EXPECT_EQ (captured, 64.0);
    EXPECT_TRUE (engine.scheduledEvents.empty());
}

// In this fixture's engine, asking for AsyncMultiProducer yields a ParameterInterfaceSync. Its
// handler hears the first tempo event but not the one sent after the interface is destroyed.
TEST_F (EngineFixture, InterfaceRegistersForItsLifetimeAndLinksItsHandler)
{
    RecordingHandler handler;
    {
        auto sync = engine.createParameterInterface (ParameterEventInterface::AsyncMultiProducer, &handler);
        EXPECT_NE (dynamic_cast<ParameterInterfaceSync*> (sync.get()), nullptr);
        EXPECT_EQ (handler.linkedInterface, sync.get());
        EXPECT_EQ (sync->getNumParameters(), 2u);

        engine.sendTempoEvent (100.0);
        EXPECT_EQ (handler.events.size(), 1u);
    }

    engine.sendTempoEvent (110.0);
    EXPECT_EQ (handler.events.size(), 1u);
}

} // namespace
