/*
 * Checks what the engine sends outward: MIDI bytes cut into messages, outlet values routed to a
 * parent, messages and transport events fanned out to every Sync interface, start-up and preset
 * markers, data-ref updates, and how replacing or destroying a patcher releases it.
 * OutgoingFixture puts a RecordingHandler behind a Sync interface, so each test calls an engine
 * send method and then reads the handler's recorded events by type. The patcher's call log shows
 * what reached the patcher itself. processBlock runs one real audio block, which moves the engine
 * clock, and sends made inside it take the in-process paths.
 */
#include "EngineFixture.h"
#include "RecordingHandler.h"

#include <loom/ParameterInterfaceSync.h>
#include <loom/PatcherState.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Loom;
using LoomTest::EngineFixture;
using LoomTest::RecordingHandler;

namespace
{

// An engine with a recording patcher and one listening Sync interface.
class OutgoingFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        listener = engine.createParameterInterface (ParameterEventInterface::Sync, &handler);
    }

    // Runs one block with no inputs and two zero-filled output buffers. Passing midiOutput lets a
    // test collect the MIDI the patcher sends while processing.
    void processBlock (Index frames, EventList<MidiEvent>* midiOutput = nullptr)
    {
        std::vector<double> left (frames), right (frames);
        double* outputs[] { left.data(), right.data() };
        engine.process (nullptr, 0, outputs, 2, frames, nullptr, midiOutput);
    }

    RecordingHandler handler;
    // Declared after handler, so it is destroyed before the handler it points at.
    UniquePtr<ParameterEventInterface> listener;
};

//==============================================================================
struct MidiLengthCase
{
    std::int32_t status;
    Index expectedLength;
};

class MidiMessageLength : public OutgoingFixture, public ::testing::WithParamInterface<MidiLengthCase> {};

TEST_P (MidiMessageLength, FollowsTheStatusByte)
{
    // The data bytes 0x140 and -1 are out of range so each can be seen cut to its low byte: 0x140
    // gives 0x40 and -1 gives 0xFF. All three bytes are stored even when the length is 1 or 2.
    engine.sendMidiEvent (2, GetParam().status, 0x140, -1, 0.0);

    const auto midi = handler.eventsOf<MidiEvent>();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_EQ (midi[0].length, GetParam().expectedLength);
    EXPECT_EQ (midi[0].port, 2);
    EXPECT_EQ (midi[0].data[0], GetParam().status & 0xFF);
    EXPECT_EQ (midi[0].data[1], 0x40); // low 8 bits
    EXPECT_EQ (midi[0].data[2], 0xFF);
}

// Note on, control change and pitch bend give 3; program change and channel pressure give 2; 0xF1
// and 0xF3 give 2; 0xF0 and 0xF2 give 3; the remaining system bytes give 1.
INSTANTIATE_TEST_SUITE_P (Statuses, MidiMessageLength, ::testing::Values (
    MidiLengthCase { 0x90, 3 }, MidiLengthCase { 0xB3, 3 }, MidiLengthCase { 0xE0, 3 },
    MidiLengthCase { 0xC5, 2 }, MidiLengthCase { 0xDF, 2 }, MidiLengthCase { 0xF1, 2 }, MidiLengthCase { 0xF3, 2 },
    MidiLengthCase { 0xF0, 3 }, MidiLengthCase { 0xF2, 3 },
    MidiLengthCase { 0xF6, 1 }, MidiLengthCase { 0xF8, 1 }, MidiLengthCase { 0xFE, 1 }, MidiLengthCase { 0xFF, 1 }));

TEST_F (OutgoingFixture, MidiListIsCutIntoThreeByteMessagesOfLowBytes)
{
    // One block first, so the current time is past zero and raising time 0.0 to now can be seen.
    processBlock (64);
    const auto now = engine.getCurrentTime();
    // Each value is truncated toward zero, NaN becomes 0, and the low 8 bits are kept: 300 gives
    // 44, -1 gives 255, 2.9 gives 2, and -2.5 gives -2, which is 254. Seven values make two full
    // three-byte messages and a last one of length 1, whatever the first byte of each chunk is.
    const listbase<double> bytes { 0x90, 60, 300, -1, 2.9, std::numeric_limits<double>::quiet_NaN(), -2.5 };

    engine.sendMidiEventList (1, bytes, 0.0);

    const auto midi = handler.eventsOf<MidiEvent>();
    ASSERT_EQ (midi.size(), 3u);
    const std::vector<std::vector<int>> expected { { 0x90, 60, 44 }, { 255, 2, 0 }, { 254 } };
    for (std::size_t i = 0; i < midi.size(); ++i)
    {
        ASSERT_EQ (midi[i].length, expected[i].size());
        EXPECT_EQ (midi[i].time, now); // raised to the current time
        for (std::size_t b = 0; b < expected[i].size(); ++b)
            EXPECT_EQ (midi[i].data[b], expected[i][b]) << "message " << i << " byte " << b;
    }
}

TEST_F (OutgoingFixture, MidiSentDuringProcessAlsoFillsTheOutputListInTimeOrder)
{
    // Sent at 1.0, 0.5 and 1.0 during process. The output list comes out in time order, with the
    // two 1.0 messages kept in send order, so 0x80 is first.
    patcher->onProcess = [this]
    {
        engine.sendMidiEvent (0, 0x90, 60, 100, 1.0);
        engine.sendMidiEvent (0, 0x80, 60, 0, 0.5);
        engine.sendMidiEvent (0, 0x91, 61, 100, 1.0);
    };

    EventList<MidiEvent> output;
    processBlock (64, &output);
    patcher->onProcess = nullptr;
    // Outside process there is no output list, so this fourth message reaches only the handler,
    // which then counts 4.
    engine.sendMidiEvent (0, 0x90, 62, 100, 0.0); // no output list outside process

    ASSERT_EQ (output.size(), 3u);
    EXPECT_EQ (output[0].data[0], 0x80);
    EXPECT_EQ (output[1].data[0], 0x90);
    EXPECT_EQ (output[2].data[0], 0x91);
    EXPECT_EQ (handler.eventsOf<MidiEvent>().size(), 4u);
}

//==============================================================================
struct OutletCase
{
    const char* name;
    SampleRate rate;
    Index blockSize;
    SampleOffset offset;
    double expectedDelay;
};

class OutletTiming : public OutgoingFixture, public ::testing::WithParamInterface<OutletCase> {};

TEST_P (OutletTiming, ValueArrivesOneBlockLaterAtTheSameOffset)
{
    const auto& row = GetParam();
    // Re-prepares the engine with this row's rate and block size before the block runs.
    install (row.rate, row.blockSize);
    LoomTest::RecordingPatcher parent, child;
    child.receivingTarget = &parent;

    // During process the outlet is not delivered at once but scheduled one block plus the offset
    // ahead. At 48 kHz with 64 frames and offset 10 that is 74 samples, 74000 / 48000 ≈ 1.542 ms.
    patcher->onProcess = [&] { engine.sendOutlet (&child, 3, 1.5, row.offset); };
    processBlock (row.blockSize);

    ASSERT_EQ (engine.scheduledEvents.size(), 1u);
    // The event carries child as sender and child's receivingTarget as its target, so delivery
    // goes to the parent.
    const auto& outlet = std::get<OutletEvent> (engine.scheduledEvents[0]);
    EXPECT_DOUBLE_EQ (outlet.time, row.expectedDelay);
    EXPECT_EQ (outlet.sender, &child);
    EXPECT_EQ (outlet.eventTarget, &parent);
    EXPECT_EQ (outlet.index, 3u);
    EXPECT_EQ (outlet.value, 1.5);
    EXPECT_TRUE (std::isfinite (engine.getCurrentTime()));
}

// In the last row, rate 0 and a 0-frame block keep the 44100 Hz rate from the fixture set-up, so
// only the 5-sample offset counts: 5000 / 44100 ≈ 0.113 ms.
INSTANTIATE_TEST_SUITE_P (Cases, OutletTiming, ::testing::Values (
    OutletCase { "at48k", 48000.0, 64, 10, 74.0 * 1000.0 / 48000.0 },
    OutletCase { "at44kOffsetZero", 44100.0, 128, 0, 128.0 * 1000.0 / 44100.0 },
    OutletCase { "patcherWithoutRateUsesTheEngineRate", 0.0, 0, 5, 5.0 * 1000.0 / 44100.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (OutgoingFixture, OutletOutsideProcessArrivesAtOnce)
{
    LoomTest::RecordingPatcher parent, child;
    child.receivingTarget = &parent;

    // Outside process the value goes straight to child's receivingTarget as an outletNow call, and
    // nothing is scheduled.
    engine.sendOutlet (&child, 2, 0.25, 10);
    // With no receiving target this call reaches no one, so parent still records only the first
    // call.
    engine.sendOutlet (patcher, 2, 0.25, 10); // top level: no receiver

    EXPECT_EQ (parent.kinds(), (std::vector<std::string> { "outletNow" }));
    EXPECT_EQ (parent.calls[0].value, 0.25);
    EXPECT_TRUE (engine.scheduledEvents.empty());
}

//==============================================================================
TEST_F (OutgoingFixture, MessagesAndTransportGoToEveryInterfaceEachWithItsOwnList)
{
    RecordingHandler second;
    // A second Sync interface; every send below must reach both handlers.
    auto secondInterface = engine.createParameterInterface (ParameterEventInterface::Sync, &second);
    processBlock (64);
    const auto now = engine.getCurrentTime();

    // Message times pass through unchanged, even though 1.0 ms lies before the current time of 64
    // samples (about 1.451 ms). MIDI times, by contrast, are raised to now.
    engine.sendNumMessage (7, 8, 0.5, 1.0);
    engine.sendListMessage (7, 8, listbase<double> { 1.0, 2.0 }, 2.0);
    engine.sendBangMessage (7, 8, 3.0);
    // Tempo and transport take no time argument and are stamped with the current time.
    engine.sendTempoEvent (120.0);
    engine.sendTransportEvent (1);
    engine.sendBeatTimeEvent (4.0);
    engine.sendTimeSignatureEvent (3, 4);

    for (const auto* h : { &handler, &second })
    {
        const auto messages = h->eventsOf<MessageEvent>();
        ASSERT_EQ (messages.size(), 3u);
        EXPECT_EQ (messages[0].type, MessageEvent::Number);
        EXPECT_EQ (messages[0].time, 1.0); // message times pass unchanged
        EXPECT_EQ (messages[1].type, MessageEvent::List);
        ASSERT_NE (messages[1].list, nullptr);
        EXPECT_EQ ((*messages[1].list)[1], 2.0);
        EXPECT_EQ (messages[2].type, MessageEvent::Bang);
        EXPECT_EQ (h->eventsOf<TempoEvent>().at (0).time, now);
        EXPECT_EQ (h->eventsOf<TransportEvent>().at (0).time, now);
        EXPECT_EQ (h->eventsOf<BeatTimeEvent>().at (0).beatTime, 4.0);
        EXPECT_EQ (h->eventsOf<TimeSignatureEvent>().at (0).numerator, 3);
    }

    // Each interface gets its own list object, so the two handlers hold different pointers.
    EXPECT_NE (handler.eventsOf<MessageEvent>()[1].list, second.eventsOf<MessageEvent>()[1].list);
}

//==============================================================================
TEST_F (OutgoingFixture, StartupMarkersBracketWhatANewPatcherSchedules)
{
    // A fresh patcher whose initialization schedules a parameter change at 0 ms through its own
    // engine reference.
    auto owned = std::make_unique<LoomTest::RecordingPatcher>();
    auto* newPatcher = owned.get();
    newPatcher->onInitialize = [newPatcher] { newPatcher->engine().scheduleParameterChange (0, 42.0, 0.0); };
    engine.setPatcher (std::move (owned));
    // Clearing here means only the events from the following processEventsUntil are counted.
    handler.events.clear();

    // Start-up runs in this pass. The change that initialization scheduled lands between Begin and
    // End, with a null source.
    engine.processEventsUntil (0.0);

    ASSERT_EQ (handler.events.size(), 3u);
    EXPECT_EQ (std::get<StartupEvent> (handler.events[0]).type, StartupEvent::Begin);
    const auto& change = std::get<ParameterEvent> (handler.events[1]);
    EXPECT_EQ (change.value, 42.0);
    EXPECT_EQ (change.source, nullptr);
    EXPECT_EQ (std::get<StartupEvent> (handler.events[2]).type, StartupEvent::End);
    EXPECT_FALSE (engine.isSettingPreset());
}

TEST_F (OutgoingFixture, SetPresetBracketsTheChangesItCausesAndSilencesTouched)
{
    auto preset = std::make_shared<PatcherState>();
    preset->add ("value", 30.0);
    // A Set preset at 2 ms. Both markers carry the event's time, and the parameter change it
    // causes lies between them.
    engine.scheduleEvent (PresetEvent { 2.0, PresetEvent::Set, preset });
    engine.processEventsUntil (5.0);

    ASSERT_EQ (handler.events.size(), 3u);
    EXPECT_EQ (std::get<PresetEvent> (handler.events[0]).type, PresetEvent::SettingBegin);
    EXPECT_EQ (std::get<PresetEvent> (handler.events[0]).time, 2.0);
    EXPECT_EQ (std::get<ParameterEvent> (handler.events[1]).value, 30.0);
    EXPECT_EQ (std::get<PresetEvent> (handler.events[2]).type, PresetEvent::SettingEnd);
    EXPECT_EQ (std::get<PresetEvent> (handler.events[2]).time, 2.0);
    EXPECT_EQ (patcher->values[0], 30.0);
    EXPECT_FALSE (engine.isSettingPreset());

    handler.events.clear();
    // presetTouched sends exactly one Touched marker when it is called outside any dispatch.
    engine.presetTouched();
    ASSERT_EQ (handler.events.size(), 1u);
    EXPECT_EQ (std::get<PresetEvent> (handler.events[0]).type, PresetEvent::Touched);
}

TEST_F (OutgoingFixture, GetPresetCallsBackOnceAndAMissingCallbackFailsWithoutStallingTheEngine)
{
    patcher->values[0] = 12.0;
    int calls = 0;
    double captured = 0.0;
    // Get with a callback: the callback runs once, with a state holding the patcher's current
    // value of 12.
    engine.scheduleEvent (PresetEvent { 1.0, PresetEvent::Get, nullptr, [&] (std::shared_ptr<PatcherState> state)
    {
        ++calls;
        captured = state->getDouble ("value");
    } });
    engine.processEventsUntil (1.0);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (captured, 12.0);

    // Get with no callback makes processEventsUntil throw std::bad_function_call. The dispatching
    // flag is still cleared, and the next call dispatches tag 5 at 2 ms exactly once.
    engine.scheduleEvent (PresetEvent { 2.0, PresetEvent::Get });
    scheduleTagged (5, 2.0);
    EXPECT_THROW (engine.processEventsUntil (3.0), std::bad_function_call);
    EXPECT_FALSE (engine.isDispatching());

    engine.processEventsUntil (3.0);
    EXPECT_EQ (patcher->indices ("parameterBang"), (std::vector<double> { 5.0 }));
}

TEST_F (OutgoingFixture, DataRefUpdateArrivesAtTheNextDispatchOrAtOnceDuringOne)
{
    // Outside a dispatch the update is held until the next dispatch pass.
    engine.sendDataRefUpdated (0);
    EXPECT_TRUE (patcher->calls.empty());
    engine.processEventsUntil (0.0);
    EXPECT_EQ (patcher->kinds(), (std::vector<std::string> { "dataView" }));

    patcher->calls.clear();
    // During the 4 ms clock dispatch, the update is delivered right after the clock at 4 ms, and
    // nothing is left scheduled.
    patcher->onEvent = [this] (const LoomTest::Call& call)
    {
        if (call.kind == "clock")
            engine.sendDataRefUpdated (1);
    };
    engine.scheduleClockEvent (nullptr, 1, 4.0);
    engine.processEventsUntil (4.0);

    ASSERT_EQ (patcher->kinds(), (std::vector<std::string> { "clock", "dataView" }));
    EXPECT_EQ (patcher->calls[1].time, 4.0);
    EXPECT_TRUE (engine.scheduledEvents.empty());
}

//==============================================================================
TEST_F (EngineFixture, SetPatcherDropsTargetedEventsAndReleasesTheOldPatcherOnce)
{
    int destroyed = 0;
    LoomTest::RecordingPatcher object;
    // The counter given to this patcher reads 1 once it is replaced below, and it never rises
    // above that.
    engine.setPatcher (UniquePtr<PatcherInterface> (new LoomTest::RecordingPatcher (2, &destroyed)));
    // Both events are queued while the old patcher is in place. Replacing it drops the clock aimed
    // at object, but the parameter change at 5 ms survives and reaches the replacement.
    engine.scheduleClockEvent (&object, 1, 5.0);
    engine.scheduleParameterChange (0, 7.0, 5.0);

    auto owned = std::make_unique<LoomTest::RecordingPatcher> (3);
    // With a duplicate id, lookup returns the first index, so gain maps to 0, not 2.
    owned->ids = { "gain", "mix", "gain" };
    auto* replacement = owned.get();
    EXPECT_TRUE (engine.setPatcher (std::move (owned)));

    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (&engine.getPatcher(), replacement);
    EXPECT_EQ (replacement->linkedEngine, &engine);
    EXPECT_EQ (engine.getParameterIndexForId ("gain"), 0u);
    EXPECT_EQ (engine.getParameterIndexForId ("mix"), 1u);
    EXPECT_EQ (engine.getParameterIndexForId ("absent"), ParameterEvent::noIndex);

    engine.processEventsUntil (10.0);
    EXPECT_EQ (replacement->kinds(), (std::vector<std::string> { "parameter" }));
    EXPECT_TRUE (object.calls.empty());

    // After nullptr, getPatcher still returns a patcher, with 2 output channels and no parameters.
    EXPECT_TRUE (engine.setPatcher (nullptr));
    EXPECT_EQ (engine.getPatcher().getNumOutputChannels(), 2u);
    EXPECT_EQ (engine.getNumParameters(), 0u);
}

TEST (EngineCore, DestroyingTheEngineReleasesItsPatcherExactlyOnce)
{
    int destroyed = 0;
    {
        EngineCore local;
        auto* owned = new LoomTest::RecordingPatcher (1, &destroyed);
        local.setPatcher (UniquePtr<PatcherInterface> (owned));
        // Passing the same pointer again keeps it in place instead of releasing it. The counter
        // stays 0 until the engine goes out of scope.
        local.setPatcher (UniquePtr<PatcherInterface> (owned)); // the same patcher again stays
        EXPECT_EQ (destroyed, 0);
    }
    EXPECT_EQ (destroyed, 1);
}

//==============================================================================
TEST_F (EngineFixture, ProcessDispatchesDueEventsBeforeTheAudioAndAdvancesTheClock)
{
    // Tag 1 lies inside the first block and tag 2 lies 0.001 ms past its end at 64 samples, so
    // only tag 1 is dispatched before the audio.
    scheduleTagged (1, 0.5);
    scheduleTagged (2, 64.0 * 1000.0 / 44100.0 + 0.001);

    std::vector<double> channels[4];
    double* outputs[4];
    for (int i = 0; i < 4; ++i)
    {
        channels[i].assign (64, 9.0);
        outputs[i] = channels[i].data();
    }
    // Four buffers are prefilled with 9.0. The patcher gets only its own two outputs, the extra
    // two are zeroed, and the clock advances 64 samples.
    engine.process (nullptr, 0, outputs, 4, 64, nullptr, nullptr);

    EXPECT_EQ (patcher->kinds(), (std::vector<std::string> { "parameterBang", "process" }));
    EXPECT_EQ (patcher->calls[1].index, 2.0); // the patcher gets only its own two outputs
    EXPECT_EQ (channels[1][63], 1.0);
    EXPECT_EQ (channels[2][0], 0.0);
    EXPECT_EQ (channels[3][63], 0.0);
    EXPECT_DOUBLE_EQ (engine.getCurrentTime(), 64.0 * 1000.0 / 44100.0);
    EXPECT_FALSE (engine.inPatcherProcess);
}

TEST_F (EngineFixture, BlockOfTheWrongSizeForAFixedVectorPatcherIsSilentAndDispatchesNothing)
{
    // A fixed-vector patcher prepared for 64 frames is given 32. Nothing runs, the outputs are
    // zeroed and the tag stays scheduled, but the clock still moves 32 samples.
    patcher->fixedVectorSize = true;
    scheduleTagged (1, 0.0);

    std::vector<double> left (32, 9.0), right (32, 9.0);
    double* outputs[] { left.data(), right.data() };
    engine.process (nullptr, 0, outputs, 2, 32, nullptr, nullptr);

    EXPECT_TRUE (patcher->calls.empty());
    EXPECT_EQ (left[31], 0.0);
    EXPECT_EQ (engine.scheduledEvents.size(), 1u);
    EXPECT_DOUBLE_EQ (engine.getCurrentTime(), 32.0 * 1000.0 / 44100.0);
}

TEST (EngineCore, UnpreparedEngineKeepsAFiniteClock)
{
    EngineCore engine;
    std::vector<double> left (64, 9.0), right (64, 9.0);
    double* outputs[] { left.data(), right.data() };

    // An unprepared engine zeroes the outputs and still advances its clock by 64 times its default
    // ms per sample. Preparing with rate 0 keeps that value, and a 0-frame block adds nothing.
    engine.process (nullptr, 0, outputs, 2, 64, nullptr, nullptr);
    engine.prepareToProcess (0.0, 64, false);
    engine.process (nullptr, 0, outputs, 2, 0, nullptr, nullptr);

    EXPECT_TRUE (std::isfinite (engine.getCurrentTime()));
    EXPECT_DOUBLE_EQ (engine.getCurrentTime(), 64.0 * 0.02267573696);
    EXPECT_DOUBLE_EQ (engine.getMsPerSample(), 0.02267573696);
    EXPECT_EQ (left[0], 0.0);
}

} // namespace
