/*
 * Tests one block of the Loom engine, through TestEngine and a RecordingPatcher. Each block drains
 * the service queue, dispatches scheduled and interface events, runs the patcher's audio, then
 * pushes changes and notifies. The tests cover holding off during a patcher replacement, zeroing
 * extra outputs, skipping blocks of the wrong size, merging MIDI in time order, and adding and
 * removing interfaces in order. They also cover bracketing presets with begin and end events, the
 * synchronous preset calls, and handing external data back through its release callback. The
 * fixture's run makes fresh output buffers each time and sends no MIDI.
 */
#include "EngineTestSupport.h"
#include "RecordingHandler.h"

#include <loom/DataRef.h>
#include <loom/EventQueue.h>
#include <loom/ExternalDataEvent.h>
#include <loom/PatcherState.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace LoomTest
{
namespace
{

using Loom::ServiceNotification;

// An engine with a recording patcher prepared at 44100 Hz with blocks of 64, start-up done.
class EngineBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine owns the patcher; the fixture keeps a raw pointer to inspect it.
        auto owned = std::make_unique<RecordingPatcher>();
        patcher = owned.get();
        engine.setPatcher (std::move (owned));
        engine.prepareToProcess (44100.0, 64, false);
        // The first block does start-up, so its calls and count are cleared and tests see only
        // their own blocks.
        run (64);
        patcher->calls.clear();
        patcher->processCount = 0;
    }

    void run (Loom::Index frames, Loom::Index numOutputs = 2)
    {
        // At least one frame is made, so a zero-frame run still has buffers to inspect.
        out = std::make_unique<Buffers> (numOutputs, std::max<Loom::Index> (frames, 1));
        engine.process (in.pointers.data(), 2, out->pointers.data(), numOutputs, frames, nullptr, nullptr);
    }

    bool isActive (Loom::ParameterEventInterfaceImpl& parameterInterface) const
    {
        // A linear search of the engine's active list for this interface.
        return std::find (engine.activeInterfaces.begin(), engine.activeInterfaces.end(), &parameterInterface) != engine.activeInterfaces.end();
    }

    TestEngine engine;
    RecordingPatcher* patcher = nullptr;
    Buffers in { 2, 64, 0.5 };
    std::unique_ptr<Buffers> out;
};

// The room is made while the base part is built, so its own count of active interfaces applies.
TEST (EngineConstruction, StartsWithRoomFor256EventsPerListAndFourActiveInterfaces)
{
    TestEngine engine;
    EXPECT_GE (engine.scheduledEvents.capacity(), 256u);
    EXPECT_GE (engine.dispatchList.capacity(), 256u);
    EXPECT_EQ (engine.activeInterfaces.capacity(), 4u);
    EXPECT_EQ (engine.InitialActiveParameterInterfaces(), 32u);
    // With no sample rate prepared, ms per sample is 1000 / 44100 = 0.02267573696.
    EXPECT_DOUBLE_EQ (engine.getMsPerSample(), 0.02267573696);
    EXPECT_EQ (engine.getPatcher().getSampleRate(), 0.0);
    EXPECT_EQ (engine.getPatcher().getMaxBlockSize(), 0u);
}

TEST_F (EngineBlockTest, BlockDrainsInterfacesThenDispatchesThenRunsAudioThenPushesChanges)
{
    std::vector<std::string> log;
    LoggingInterface logging (log);
    // The add is only posted; the interface becomes active when the next block drains the service
    // queue.
    post (engine, ServiceNotification::Add, logging);

    patcher->onEvent = [&] (const Call& call) { log.push_back (call.kind); };
    const auto blockStart = engine.getCurrentTime();
    // An event waiting in the interface, picked up in the next block's drain.
    logging.incoming.push_back (Loom::ParameterEvent { 0, 0.0, 30.0, nullptr, nullptr });

    run (64);

    // The expected order within one block: the interface is drained, its parameter event reaches
    // the patcher and is reported as changed, audio runs, then changes are pushed and notified.
    EXPECT_EQ (log, (std::vector<std::string> { "drain", "parameter", "changed", "process", "push", "notify" }));
    ASSERT_EQ (logging.pushTimes.size(), 1u);
    EXPECT_DOUBLE_EQ (logging.pushTimes[0], blockStart);
    // The clock advances by 64 / 44100 × 1000 ≈ 1.451 ms.
    EXPECT_DOUBLE_EQ (engine.getCurrentTime(), blockStart + 64 * 1000.0 / 44100.0);
}

TEST_F (EngineBlockTest, NothingRunsWhileAReplacementHoldsTheEngineOff)
{
    std::vector<std::string> log;
    LoggingInterface logging (log);
    post (engine, ServiceNotification::Add, logging);
    const auto time = engine.getCurrentTime();

    engine.patcherChanging = true;
    run (64);
    // The output still holds its starting value of −7.0, so nothing wrote to it, and the clock
    // didn't move.
    EXPECT_EQ (out->data[0][0], -7.0);
    EXPECT_EQ (engine.getCurrentTime(), time);
    EXPECT_EQ (patcher->processCount, 0);
    EXPECT_FALSE (isActive (logging)); // the service queue waits too
    // Preparing is refused during a replacement, and the patcher keeps its 44100 Hz rate.
    EXPECT_FALSE (engine.prepareToProcess (48000.0, 32, false));
    EXPECT_EQ (patcher->sampleRate, 44100.0);

    engine.patcherChanging = false;
    run (64);
    EXPECT_EQ (out->data[0][0], 1.0);
    EXPECT_TRUE (isActive (logging));
    // After a normal block the in-process flag is cleared again.
    EXPECT_FALSE (engine.isInProcess());
}

TEST_F (EngineBlockTest, OutputsBeyondThePatchersAreZeroedAndZeroFramesTouchNothing)
{
    struct Case
    {
        Loom::Index numOutputs, frames, patcherGets;
        std::vector<double> firstSamples;
    };

    // Four outputs: the patcher gets 2 and the other two are zeroed. One output: the patcher gets
    // 1. Zero frames: the patcher is still called with 2, but no sample is touched and the clock
    // stays put.
    const std::vector<Case> cases {
        { 4, 64, 2, { 1.0, 1.0, 0.0, 0.0 } },
        { 1, 64, 1, { 1.0 } },
        { 4, 0, 2, { -7.0, -7.0, -7.0, -7.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numOutputs << " outputs, " << c.frames << " frames");
        patcher->calls.clear();
        const auto time = engine.getCurrentTime();

        run (c.frames, c.numOutputs);

        // The index recorded for a process call is the number of outputs the patcher was given.
        ASSERT_EQ (patcher->indices ("process"), std::vector<double> { static_cast<double> (c.patcherGets) });
        for (std::size_t channel = 0; channel < c.firstSamples.size(); ++channel)
            EXPECT_EQ (out->data[channel][0], c.firstSamples[channel]) << "channel " << channel;
        EXPECT_DOUBLE_EQ (engine.getCurrentTime(), time + static_cast<double> (c.frames) * 1000.0 / 44100.0);
    }
}

TEST_F (EngineBlockTest, FixedVectorSizePatcherSkipsOtherBlockSizesButKeepsTheClockAndEvents)
{
    // With a fixed vector size, the patcher runs only at the prepared block size of 64.
    patcher->fixedVectorSize = true;
    const auto start = engine.getCurrentTime();
    engine.scheduleEvent (Loom::ParameterBangEvent { 5, start, nullptr });

    // A 32-frame block with 3 outputs is skipped. Every output is zeroed, yet the clock advances
    // by 32 / 44100 × 1000 ≈ 0.726 ms and the scheduled bang is kept.
    run (32, 3);

    for (const auto& channel : out->data)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (double s) { return s == 0.0; }));
    EXPECT_EQ (patcher->processCount, 0);
    EXPECT_TRUE (patcher->calls.empty());
    const auto afterSkip = start + 32 * 1000.0 / 44100.0;
    EXPECT_DOUBLE_EQ (engine.getCurrentTime(), afterSkip);

    run (64);

    ASSERT_EQ (patcher->kinds(), (std::vector<std::string> { "parameterBang", "process" }));
    // The bang, scheduled at the skipped block's start, is delivered at the start of the block
    // that runs it.
    EXPECT_DOUBLE_EQ (patcher->calls[0].time, afterSkip); // raised to the block that delivers it
}

TEST_F (EngineBlockTest, MidiInputJoinsTheScheduleInTimeOrder)
{
    const auto start = engine.getCurrentTime();
    Loom::EventList<Loom::MidiEvent> input;
    // The events are added out of order, at offsets of 3, 1 and 2 ms.
    for (const auto& [offset, status] : { std::pair { 3.0, 0x93 }, std::pair { 1.0, 0x91 }, std::pair { 2.0, 0x92 } })
    {
        Loom::MidiEvent event;
        event.time = start + offset;
        event.length = 3;
        event.data[0] = static_cast<std::uint8_t> (status);
        input.addEvent (event);
    }

    // 256 frames at 44100 Hz last about 5.8 ms, so all three offsets fall inside this block.
    out = std::make_unique<Buffers> (2, 256);
    engine.process (in.pointers.data(), 2, out->pointers.data(), 2, 256, &input, nullptr);

    EXPECT_EQ (patcher->indices ("midi"), (std::vector<double> { 0x91, 0x92, 0x93 }));
    EXPECT_EQ (input.size(), 3u); // the caller's list is only read
}

TEST_F (EngineBlockTest, ServiceQueueAppliesAdditionsAndRemovalsInOrderWithinOneBlock)
{
    std::vector<std::string> log;
    LoggingInterface addedAndRemoved (log), added (log), neverAdded (log);

    post (engine, ServiceNotification::Add, addedAndRemoved);
    post (engine, ServiceNotification::Add, added);
    post (engine, ServiceNotification::Remove, addedAndRemoved);
    post (engine, ServiceNotification::Remove, neverAdded);
    // A notification type 7 is not a known type, so the engine discards it.
    post (engine, 7, added); // unknown types are ignored

    run (64);

    EXPECT_FALSE (isActive (addedAndRemoved));
    EXPECT_FALSE (addedAndRemoved.active);
    EXPECT_TRUE (isActive (added));
    EXPECT_TRUE (added.active);
    EXPECT_FALSE (neverAdded.active);
    // The shared log holds one drain, from the interface that stays added; the one added and
    // removed in the same block is never drained.
    EXPECT_EQ (std::count (log.begin(), log.end(), "drain"), 1);
}

TEST_F (EngineBlockTest, AsynchronousInterfacesStayInAllInterfacesUntilTheAudioThreadLetsGo)
{
    // An asynchronous interface is tracked in allInterfaces as well as being posted for
    // activation.
    auto first = engine.createParameterInterface (Loom::ParameterEventInterface::AsyncSingleProducer, nullptr);
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (engine.allInterfaces.size(), 1u);
    const auto firstImpl = engine.allInterfaces[0];

    // Dropping the caller's handle posts a removal; the engine keeps its own share until a block
    // processes it.
    first.reset(); // posts the removal; the engine still holds a share
    run (64);
    EXPECT_FALSE (firstImpl->isActive());
    EXPECT_FALSE (isActive (*firstImpl));

    const auto activeBefore = engine.activeInterfaces.size();
    auto sync = engine.createParameterInterface (Loom::ParameterEventInterface::Sync, nullptr);
    auto trigger = engine.createParameterInterface (Loom::ParameterEventInterface::Trigger, nullptr);
    EXPECT_EQ (engine.allInterfaces.size(), 1u);               // untouched by synchronous ones
    // Sync and trigger interfaces skip allInterfaces and go straight into the active list.
    EXPECT_EQ (engine.activeInterfaces.size(), activeBefore + 2); // registered directly
    // An unknown type gives a null interface.
    EXPECT_EQ (engine.createParameterInterface (static_cast<Loom::ParameterEventInterface::Type> (9), nullptr), nullptr);

    auto second = engine.createParameterInterface (Loom::ParameterEventInterface::AsyncMultiProducer, nullptr);
    // Creating a new asynchronous interface first prunes inactive ones, so the old entry is
    // replaced rather than kept.
    ASSERT_EQ (engine.allInterfaces.size(), 1u); // the inactive first one was pruned
    EXPECT_NE (engine.allInterfaces[0], firstImpl);
    run (64);
    EXPECT_TRUE (isActive (*engine.allInterfaces[0]));
}

TEST_F (EngineBlockTest, PresetsAreBracketedAndSynchronousCallsRespectTheHandshake)
{
    RecordingHandler handler;
    auto sync = engine.createParameterInterface (Loom::ParameterEventInterface::Sync, &handler);

    auto preset = std::make_shared<Loom::PatcherState>();
    preset->add ("value", 25.0);
    // Half a millisecond in, inside the 1.45 ms block.
    const auto presetTime = engine.getCurrentTime() + 0.5;
    engine.scheduleEvent (Loom::PresetEvent { presetTime, Loom::PresetEvent::Set, preset });
    run (64);

    // The handler sees the begin, the parameter change the preset caused, and the end, in that
    // order; the begin and end carry the preset's time.
    ASSERT_EQ (handler.events.size(), 3u);
    const auto* begin = std::get_if<Loom::PresetEvent> (&handler.events[0]);
    const auto* change = std::get_if<Loom::ParameterEvent> (&handler.events[1]);
    const auto* end = std::get_if<Loom::PresetEvent> (&handler.events[2]);
    ASSERT_TRUE (begin != nullptr && change != nullptr && end != nullptr);
    EXPECT_EQ (begin->type, Loom::PresetEvent::SettingBegin);
    EXPECT_EQ (end->type, Loom::PresetEvent::SettingEnd);
    EXPECT_EQ (begin->time, presetTime);
    EXPECT_EQ (end->time, presetTime);
    EXPECT_EQ (change->value, 25.0);
    // The patcher received the preset exactly once.
    EXPECT_EQ (patcher->indices ("setPreset").size(), 1u);

    // Synchronous forms: applied and captured at once, the flag always cleared afterwards.
    auto syncPreset = Loom::UniquePtr<Loom::PatcherState> (new Loom::PatcherState());
    syncPreset->add ("value", 60.0);
    engine.setPresetSync (std::move (syncPreset));
    EXPECT_EQ (patcher->values[0], 60.0);
    EXPECT_EQ (engine.getPresetSync()->getDouble ("value"), 60.0);
    EXPECT_FALSE (engine.isInProcess());

    // During a replacement: nothing applied, an empty state returned, the flag cleared.
    engine.patcherChanging = true;
    syncPreset.reset (new Loom::PatcherState());
    syncPreset->add ("value", 10.0);
    engine.setPresetSync (std::move (syncPreset));
    EXPECT_EQ (patcher->values[0], 60.0);
    EXPECT_TRUE (engine.getPresetSync()->isEmpty());
    EXPECT_FALSE (engine.isInProcess());
    engine.patcherChanging = false;

    // From inside a block the engine stays announced until the block ends.
    bool stillInside = false;
    // The synchronous call is made from inside the patcher's process callback.
    patcher->onProcess = [&]
    {
        engine.getPresetSync();
        stillInside = engine.isInProcess();
    };
    run (64);
    EXPECT_TRUE (stillInside);
    EXPECT_FALSE (engine.isInProcess());
}

//==============================================================================

// A patcher with named data references; "poke" is private and never bound.
class DataRefPatcher : public RecordingPatcher
{
public:
    // Each name becomes a buffer reference, with only "poke" marked internal.
    explicit DataRefPatcher (std::vector<const char*> names)
    {
        for (const auto* name : names)
        {
            auto& ref = refs.emplace_back (std::make_unique<Loom::DataRef> (name, "file", "buffer~"));
            ref->internal = std::string (name) == "poke";
            ref->type.kind = Loom::DataType::Float64AudioBuffer;
        }
    }

    Loom::DataRefIndex getNumDataRefs() const override { return static_cast<Loom::DataRefIndex> (refs.size()); }
    Loom::DataRef* getDataRef (Loom::DataRefIndex index) override { return refs[static_cast<std::size_t> (index)].get(); }

    std::vector<std::unique_ptr<Loom::DataRef>> refs;
};

TEST_F (EngineBlockTest, ExternalDataFollowsRequestsAndIsHandedBackWhenItsNameGoes)
{
    std::vector<std::pair<std::string, char*>> handedBack;
    // Records each release as name and pointer so the handovers can be checked.
    const auto callback = [&] (const char* name, char* data) { handedBack.emplace_back (name, data); };

    auto owned = std::make_unique<DataRefPatcher> (std::vector<const char*> { "poke", "buf" });
    auto* withBuffer = owned.get();
    engine.setPatcher (std::move (owned));
    // One block with the new patcher before any data arrives.
    run (64);

    char first[16] {}, second[16] {};
    const auto request = [&] (char* data, std::int32_t type)
    {
        Loom::ExternalDataEvent event;
        event.dataRef = std::make_shared<const Loom::String> ("buf");
        event.data = data;
        event.size = sizeof (first);
        event.dataType.kind = Loom::DataType::Float64AudioBuffer;
        event.type = type;
        event.releaseCallback = callback;
        engine.postExternalDataEvent (event);
        // Calls are cleared so each request's effect is judged by its own block alone.
        withBuffer->calls.clear();
        run (64);
    };

    request (first, Loom::ExternalDataEvent::Set);
    auto& buffer = *withBuffer->refs[1];
    EXPECT_EQ (buffer.data, first);
    EXPECT_FALSE (buffer.ownsData);
    // The data lands on reference 1, "buf", and the patcher is told about that reference's view.
    EXPECT_EQ (withBuffer->indices ("dataView"), std::vector<double> { 1.0 });

    request (first, Loom::ExternalDataEvent::Set); // the same data is not handed back
    EXPECT_TRUE (handedBack.empty());

    request (second, Loom::ExternalDataEvent::Set);
    ASSERT_EQ (handedBack.size(), 1u);
    // Replacing the data hands the earlier pointer back under its name.
    EXPECT_EQ (handedBack[0], std::make_pair (std::string ("buf"), static_cast<char*> (first)));

    // A patcher that keeps the name keeps the entry; one without it hands the data back.
    engine.setPatcher (std::make_unique<DataRefPatcher> (std::vector<const char*> { "buf" }));
    // After this replacement the second pointer has been handed back through the callback.
    ASSERT_EQ (handedBack.size(), 2u);
    EXPECT_EQ (handedBack[1].second, second);

    engine.setPatcher (std::make_unique<DataRefPatcher> (std::vector<const char*> { "poke" }));
    // With a patcher that has only "poke", no further data is handed back; the count stays at two.
    EXPECT_EQ (handedBack.size(), 2u); // already handed back once: not again
}

} // namespace
} // namespace LoomTest
