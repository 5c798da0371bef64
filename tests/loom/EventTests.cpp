/*
 * Tests EventList ordering, the refusal of valueless variants, PresetEvent copy and move
 * behaviour, and PatcherEventSender routing. A PatcherEventSender is built from two patcher
 * pointers and a current time; sendEvent hands each event kind to a patcher call. RecordingPatcher
 * stores each call as a kind string plus a time. A parameterised table covers each event kind, and
 * separate tests cover targets carried inside the event and list messages.
 */
#include "RecordingPatcher.h"

#include <loom/EventList.h>
#include <loom/PatcherEventSender.h>
#include <loom/PatcherState.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

using namespace Loom;
using LoomTest::RecordingPatcher;

namespace
{

// std::get throws unless every event is a ParameterBangEvent, so this is only called before other
// kinds are added.
std::vector<ParameterIndex> tagsOf (const EventList<EventVariant>& list)
{
    std::vector<ParameterIndex> tags;
    for (const auto& event : list)
        tags.push_back (std::get<ParameterBangEvent> (event).index);
    return tags;
}

TEST (EventList, KeepsTimeOrderAndEqualTimesFirstInFirstOut)
{
    EventList<EventVariant> list;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // tag: time
    const std::vector<std::pair<ParameterIndex, double>> added { { 1, 5.0 }, { 2, 3.0 }, { 3, nan }, { 4, 5.0 }, { 5, 3.0 }, { 6, 4.0 } };
    // The times are 5, 3, NaN, 5, 3 and 4, so the expected order is NaN (tag 3), then 3.0 (tags 2
    // and 5 in insertion order), 4.0 (tag 6), and 5.0 (tags 1 and 4).
    for (const auto& [tag, time] : added)
        list.addEvent (ParameterBangEvent { tag, time, nullptr });

    // A NaN time sorts first (due at once) and leaves the rest in order.
    EXPECT_EQ (tagsOf (list), (std::vector<ParameterIndex> { 3, 2, 5, 6, 1, 4 }));

    // An empty event counts as time 0.
    list.addEvent (EmptyEvent {});
    // At time 0 the empty event lands after the NaN entry and before tag 2 at 3.0, which is index
    // 1.
    EXPECT_TRUE (std::holds_alternative<EmptyEvent> (list[1]));
    // The list is now NaN, 0, 3, 3, 4, 5, 5. The first time above 3.0 is at index 4. For -1.0 the
    // answer is 1, because only the NaN entry counts as not later than -1.
    EXPECT_EQ (list.upperBound (3.0), 4u);
    EXPECT_EQ (list.upperBound (-1.0), 1u);

    // Never in front of the given position, even for an earlier time.
    EventList<EventVariant> tail;
    tail.addEvent (ParameterBangEvent { 1, 5.0 });
    tail.addEvent (ParameterBangEvent { 2, 6.0 });
    // Time 1.0 would sort first, but it is placed at the given position 1, and that index is
    // returned.
    EXPECT_EQ (tail.addEventFrom (ParameterBangEvent { 3, 1.0 }, 1), 1u);
    EXPECT_EQ (tagsOf (tail), (std::vector<ParameterIndex> { 1, 3, 2 }));
}

// A callback whose copy throws once armed, to leave a variant valueless.
struct ThrowingCallback
{
    // Static, so the test can turn throwing on around a single call; default construction never
    // throws.
    static inline bool armed = false;

    ThrowingCallback() = default;
    ThrowingCallback (const ThrowingCallback&)
    {
        if (armed)
            throw std::runtime_error ("copy failed");
    }

    void operator() (std::shared_ptr<PatcherState>) const {}
};

TEST (EventList, ValuelessEventIsRefusedEverywhere)
{
    // Built while disarmed, so storing this callback copy succeeds.
    const PresetEvent::Callback callback = ThrowingCallback {};
    EventVariant event = ClockEvent {};

    ThrowingCallback::armed = true;
    // emplace destroys the ClockEvent and then throws while copying the callback into the new
    // PresetEvent, which leaves the variant holding no alternative.
    EXPECT_THROW (event.emplace<PresetEvent> (1.0, PresetEvent::Get, nullptr, callback), std::runtime_error);
    // Disarmed at once, so later copies of the callback don't throw.
    ThrowingCallback::armed = false;
    ASSERT_TRUE (event.valueless_by_exception());

    EventList<EventVariant> list;
    RecordingPatcher patcher;
    const PatcherEventSender sender (&patcher, &patcher, 0.0);

    // Each entry point throws instead of reading the valueless event, and the failed add leaves
    // the list empty.
    EXPECT_THROW (eventTime (event), std::bad_variant_access);
    EXPECT_THROW (list.addEvent (event), std::bad_variant_access);
    EXPECT_THROW (sender.sendEvent (event), std::bad_variant_access);
    EXPECT_TRUE (list.empty());
}

TEST (PresetEvent, CopiesShareTheStateAndMovesLeaveNothing)
{
    auto state = std::make_shared<PatcherState>();
    int called = 0;
    PresetEvent original (7.0, PresetEvent::Get, state, [&called] (std::shared_ptr<PatcherState>) { ++called; });

    PresetEvent copy = original;
    EXPECT_EQ (copy.preset, state);
    // Three owners: the local, original and copy.
    EXPECT_EQ (state.use_count(), 3);
    copy.callback (nullptr);
    EXPECT_EQ (called, 1);

    // A moved-from PresetEvent is reset to Invalid with a null preset and an empty callback; this
    // holds for both the move constructor and move assignment.
    PresetEvent moved = std::move (original);
    EXPECT_EQ (moved.type, PresetEvent::Get);
    EXPECT_EQ (moved.time, 7.0);
    EXPECT_EQ (original.type, PresetEvent::Invalid);
    EXPECT_EQ (original.preset, nullptr);
    EXPECT_FALSE (original.callback);

    PresetEvent assigned;
    assigned = std::move (copy);
    EXPECT_EQ (copy.type, PresetEvent::Invalid);
    EXPECT_FALSE (copy.callback);
    EXPECT_EQ (assigned.preset, state);
}

//==============================================================================
struct SenderCase
{
    const char* name;
    EventVariant event;
    const char* expectedKind; // "" when the event reaches no one
    // The default equals the sender's current time of 10.0, so rows with an earlier or NaN time
    // expect delivery at 10.0 rather than at their own time.
    double expectedTime = 10.0;
};

class PatcherEventSenderTable : public ::testing::TestWithParam<SenderCase> {};

TEST_P (PatcherEventSenderTable, DeliversEachKindToItsOperationNeverBeforeNow)
{
    const auto& row = GetParam();
    RecordingPatcher patcher;
    const PatcherEventSender sender (&patcher, &patcher, 10.0);

    sender.sendEvent (row.event);

    // An empty kind means sendEvent must make no patcher call at all.
    if (std::string (row.expectedKind).empty())
    {
        EXPECT_TRUE (patcher.calls.empty());
        return;
    }

    // Each deliverable kind must produce exactly one call.
    ASSERT_EQ (patcher.calls.size(), 1u);
    EXPECT_EQ (patcher.calls[0].kind, row.expectedKind);
    EXPECT_EQ (patcher.calls[0].time, row.expectedTime);
}

// Used by the clockAtNaN row, which expects delivery at the current time.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Only a DataRefEvent of type Updated reaches dataView, and a List message without a list reaches
// no one; universal, preset and startup events make no call. A clock at 12.5 keeps its later time.
// Each row's name becomes the test name.
INSTANTIATE_TEST_SUITE_P (EveryKind, PatcherEventSenderTable, ::testing::Values (
    SenderCase { "empty", EmptyEvent {}, "" },
    SenderCase { "clockInThePast", ClockEvent { 1, 2.0 }, "clock" },
    SenderCase { "clockInTheFuture", ClockEvent { 1, 12.5 }, "clock", 12.5 },
    SenderCase { "clockAtNaN", ClockEvent { 1, nan }, "clock" },
    SenderCase { "dataRefUpdated", DataRefEvent { 0, 11.0, DataRefEvent::Updated }, "dataView", 11.0 },
    SenderCase { "dataRefOtherType", DataRefEvent { 0, 11.0, static_cast<DataRefEvent::Type> (2) }, "" },
    SenderCase { "midi", MidiEvent { 3.0, 0, 3, { 0x90, 60, 100 } }, "midi" },
    SenderCase { "outlet", OutletEvent { 3.0 }, "outlet" },
    SenderCase { "parameter", ParameterEvent { 0, 3.0, 1.0 }, "parameter" },
    SenderCase { "universal", UniversalEvent { 3.0 }, "" },
    SenderCase { "number", MessageEvent { 1, 2, 3.0, MessageEvent::Number, 4.0 }, "number" },
    SenderCase { "bang", MessageEvent { 1, 2, 3.0, MessageEvent::Bang }, "bang" },
    SenderCase { "listWithoutList", MessageEvent { 1, 2, 3.0, MessageEvent::List }, "" },
    SenderCase { "unknownMessageType", MessageEvent { 1, 2, 3.0, static_cast<MessageEvent::Type> (9) }, "" },
    SenderCase { "preset", PresetEvent { 3.0, PresetEvent::Set }, "" },
    SenderCase { "tempo", TempoEvent { 3.0, 120.0 }, "tempo" },
    SenderCase { "transport", TransportEvent { 3.0, 1 }, "transport" },
    SenderCase { "beatTime", BeatTimeEvent { 3.0, 8.0 }, "beatTime" },
    SenderCase { "timeSignature", TimeSignatureEvent { 3.0, 3, 4 }, "timeSignature" },
    SenderCase { "startup", StartupEvent { 3.0, StartupEvent::Begin }, "" },
    SenderCase { "parameterBang", ParameterBangEvent { 0, 3.0 }, "parameterBang" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PatcherEventSender, OwnTargetWinsAndMissingTargetsDropTheEvent)
{
    RecordingPatcher patcher, object;
    const PatcherEventSender sender (&patcher, &patcher, 0.0);

    // A target carried in the event receives it instead of the sender's patcher.
    sender.sendEvent (ClockEvent { 1, 1.0, 0.0, false, &object });
    sender.sendEvent (ParameterBangEvent { 0, 1.0, &object });
    EXPECT_TRUE (patcher.calls.empty());
    EXPECT_EQ (object.kinds(), (std::vector<std::string> { "clock", "parameterBang" }));

    // With null targets, sending any kind must not throw.
    const PatcherEventSender withoutTargets (nullptr, nullptr, 0.0);
    EXPECT_NO_THROW (withoutTargets.sendEvent (ClockEvent { 1, 1.0 }));
    EXPECT_NO_THROW (withoutTargets.sendEvent (MidiEvent { 1.0, 0, 3 }));
    EXPECT_NO_THROW (withoutTargets.sendEvent (TempoEvent { 1.0, 90.0 }));
}

TEST (PatcherEventSender, ListMessageDeliversTheSameListAndLetsGoAfterwards)
{
    RecordingPatcher patcher;
    const PatcherEventSender sender (&patcher, &patcher, 0.0);
    auto list = std::make_shared<listbase<double>> (listbase<double> { 1.0, 2.0, 3.0 });

    sender.sendEvent (MessageEvent { 5, 6, 1.0, MessageEvent::List, 0.0, list });

    ASSERT_EQ (patcher.kinds(), (std::vector<std::string> { "list" }));
    // The patcher sees the very list object, not a copy.
    EXPECT_EQ (patcher.lastList, list.get());
    EXPECT_EQ (patcher.calls[0].value, 3.0);
    // After sendEvent returns, neither the sender nor the patcher holds a reference to the list.
    EXPECT_EQ (list.use_count(), 1);
}

} // namespace
