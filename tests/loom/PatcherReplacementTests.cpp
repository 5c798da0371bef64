/*
 * Tests replacing the patcher installed in a TestEngine. The tests check that the first install
 * stays unprepared and queues a startup pair, and that an empty pointer falls back to a
 * NullPatcher. A replacement carries over state, sample rate and block size, and its initialize
 * may claim events held for the old patcher. The engine gives up when the audio thread stays
 * inside process past the timeout. A stress run checks that state calls never overlap a block.
 * scheduledKinds turns the engine's queue into labels so that event order can be compared as
 * strings.
 */
#include "EngineTestSupport.h"

#include <loom/NullPatcher.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace LoomTest
{
namespace
{

using namespace std::chrono_literals;

// Labels follow queue order. Startup events become "begin" or "end", and any kind not listed
// becomes "other".
std::vector<std::string> scheduledKinds (const TestEngine& engine)
{
    std::vector<std::string> kinds;
    for (const auto& event : engine.scheduledEvents)
    {
        if (const auto* startup = std::get_if<Loom::StartupEvent> (&event))
            kinds.push_back (startup->type == Loom::StartupEvent::Begin ? "begin" : "end");
        else if (std::holds_alternative<Loom::ClockEvent> (event))
            kinds.push_back ("clock");
        else if (std::holds_alternative<Loom::ParameterEvent> (event))
            kinds.push_back ("parameter");
        else if (std::holds_alternative<Loom::ParameterBangEvent> (event))
            kinds.push_back ("parameterBang");
        else
            kinds.push_back ("other");
    }
    return kinds;
}

// On a fresh engine the patcher is installed but never prepared, so its rate stays 0. An empty
// pointer makes setPatcher return false, installs a NullPatcher, and leaves "p1" without an index.
TEST (PatcherReplacement, FreshEngineLeavesThePatcherUnpreparedAndEmptyPointerInstallsNullPatcher)
{
    TestEngine engine;
    auto owned = std::make_unique<RecordingPatcher>();
    auto* patcher = owned.get();

    EXPECT_TRUE (engine.setPatcher (std::move (owned)));
    EXPECT_EQ (patcher->sampleRate, 0.0);
    EXPECT_EQ (scheduledKinds (engine), (std::vector<std::string> { "begin", "end" }));
    EXPECT_EQ (Loom::eventTime (engine.scheduledEvents[1]), 0.0);
    EXPECT_EQ (engine.getParameterIndexForId ("p1"), 1u);

    EXPECT_FALSE (engine.setPatcher ({}));
    EXPECT_NE (dynamic_cast<Loom::NullPatcher*> (&engine.getPatcher()), nullptr);
    EXPECT_EQ (engine.getParameterIndexForId ("p1"), Loom::ParameterEvent::noIndex);
    EXPECT_FALSE (engine.isPatcherChanging());
}

TEST (PatcherReplacement, CarriesStateRateAndBlockSizeAndLetsTheNewPatcherClaimHeldEvents)
{
    TestEngine engine;
    int destroyed = 0;
    auto owned = std::make_unique<StatefulPatcher> (2, &destroyed);
    auto* oldPatcher = owned.get();
    engine.setPatcher (std::move (owned));
    engine.prepareToProcess (48000.0, 512, false);
    Buffers in (2, 512), out (2, 512);
    engine.process (in.pointers.data(), 2, out.pointers.data(), 2, 512, nullptr, nullptr);
    oldPatcher->values[0] = 40.0;

    std::vector<std::string> log;
    LoggingInterface logging (log);
    // The log later shows exactly one "refresh" for this service.
    post (engine, Loom::ServiceNotification::Add, logging); // applied by the replacement itself

    // Pending: a clock of the old patcher (claimed), a clock of another old object (dropped),
    // a parameter change without a target (kept).
    RecordingPatcher otherObject;
    const auto now = engine.getCurrentTime();
    engine.scheduleClockEvent (oldPatcher, 1, now + 1.0);
    engine.scheduleClockEvent (&otherObject, 2, now + 2.0);
    engine.scheduleEvent (Loom::ParameterEvent { 1, now + 3.0, 70.0, nullptr, nullptr });

    auto replacement = std::make_unique<StatefulPatcher> (3);
    auto* newPatcher = replacement.get();
    // "amount" appears twice, and lookup returns the first position, 0.
    newPatcher->ids = { "amount", "depth", "amount" };
    // Runs during replacement. It moves the old patcher's held events to the new one and queues a
    // bang at time 0.
    newPatcher->onInitialize = [&]
    {
        engine.updatePatcherEventTarget (oldPatcher, newPatcher);
        engine.scheduleParameterBang (0, 0.0);
    };

    EXPECT_TRUE (engine.setPatcher (std::move (replacement)));

    // The old patcher is destroyed once. Its value 40 carries over, the generation becomes 1, and
    // the 48 kHz rate and 512-frame block size are applied to the new patcher.
    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (&engine.getPatcher(), newPatcher);
    EXPECT_EQ (newPatcher->values[0], 40.0);
    EXPECT_EQ (newPatcher->generation, 1);
    EXPECT_EQ (newPatcher->sampleRate, 48000.0);
    EXPECT_EQ (newPatcher->maxBlockSize, 512u);
    EXPECT_DOUBLE_EQ (engine.getMsPerSample(), 1000.0 / 48000.0);
    EXPECT_EQ (engine.getParameterIndexForId ("amount"), 0u);
    EXPECT_EQ (engine.getParameterIndexForId ("depth"), 1u);
    EXPECT_EQ (std::count (log.begin(), log.end(), "refresh"), 1);
    // The bang queued during initialize sits between begin and end. The claimed clock and the
    // untargeted parameter follow, and otherObject's clock has been dropped.
    EXPECT_EQ (scheduledKinds (engine), (std::vector<std::string> { "begin", "parameterBang", "end", "clock", "parameter" }));
    EXPECT_TRUE (engine.dispatchList.empty());

    // Outside a replacement there is nothing to claim.
    engine.updatePatcherEventTarget (newPatcher, &otherObject);
    // Outside a replacement, retargeting and rescheduling change nothing, so five events remain.
    engine.rescheduleEventTarget (newPatcher);
    EXPECT_EQ (engine.scheduledEvents.size(), 5u);

    engine.process (in.pointers.data(), 2, out.pointers.data(), 2, 512, nullptr, nullptr);
    // One block delivers every held event before process. The claimed clock, at calls[1], now goes
    // to newPatcher.
    EXPECT_EQ (newPatcher->kinds(), (std::vector<std::string> { "parameterBang", "clock", "parameter", "process" }));
    EXPECT_EQ (newPatcher->calls[1].receiver, newPatcher);
}

// A patcher whose process blocks until released, so the audio thread stays inside the engine.
class StuckPatcher : public RecordingPatcher
{
public:
    using RecordingPatcher::RecordingPatcher;

    // The inside flag lets the test wait until the audio thread is really in process. The thread
    // spins until stuck is cleared.
    void process (const Loom::SampleValue* const* inputs, Loom::Index numInputs, Loom::SampleValue* const* outputs,
                  Loom::Index numOutputs, Loom::Index frames) override
    {
        inside = true;
        while (stuck.load())
            std::this_thread::yield();
        RecordingPatcher::process (inputs, numInputs, outputs, numOutputs, frames);
        inside = false;
    }

    std::atomic<bool> stuck { true };
    std::atomic<bool> inside { false };
};

// setPatcher waits the 100 ms timeout, then refuses. The refused patcher is destroyed with the
// argument and the stuck one stays installed. A later block runs normally, so processCount becomes
// 2.
TEST (PatcherReplacement, GivesUpAfterTheTimeOutWhenTheAudioThreadStaysInside)
{
    TestEngine engine;
    auto owned = std::make_unique<StuckPatcher>();
    auto* stuck = owned.get();
    engine.setPatcher (std::move (owned));
    engine.prepareToProcess (44100.0, 64, false);
    engine.setReplacementTimeout (100ms);

    std::thread audio ([&]
    {
        Buffers in (2, 64), out (2, 64);
        engine.process (in.pointers.data(), 2, out.pointers.data(), 2, 64, nullptr, nullptr);
    });
    while (! stuck->inside.load())
        std::this_thread::yield();

    int destroyed = 0;
    const auto started = std::chrono::steady_clock::now();
    const bool replaced = engine.setPatcher (std::make_unique<RecordingPatcher> (2, &destroyed));
    const auto waited = std::chrono::steady_clock::now() - started;

    stuck->stuck = false;
    audio.join();

    EXPECT_FALSE (replaced);
    EXPECT_GE (waited, 100ms);
    EXPECT_LT (waited, 5s);
    EXPECT_EQ (destroyed, 1); // the refused patcher went with the argument
    EXPECT_EQ (&engine.getPatcher(), stuck);
    EXPECT_FALSE (engine.isPatcherChanging());

    Buffers in (2, 64), out (2, 64);
    engine.process (in.pointers.data(), 2, out.pointers.data(), 2, 64, nullptr, nullptr);
    EXPECT_EQ (stuck->processCount, 2);
}

// Marks when its audio runs; any state call while it runs means the handshake failed.
class WatchedPatcher : public StatefulPatcher
{
public:
    // The shared counters outlive every patcher. live counts the patchers that exist, so the test
    // can check that each replaced one was destroyed.
    WatchedPatcher (std::atomic<int>& audioRunningToUse, std::atomic<int>& overlapsToUse, std::atomic<int>& liveToUse)
        : StatefulPatcher (2), audioRunning (audioRunningToUse), overlaps (overlapsToUse), live (liveToUse)
    {
        ++live;
    }

    ~WatchedPatcher() override { --live; }

    // Every output sample is set to the generation, so one block shows which patcher produced it
    // and whether it was complete.
    void process (const Loom::SampleValue* const*, Loom::Index, Loom::SampleValue* const* outputs, Loom::Index numOutputs, Loom::Index frames) override
    {
        ++audioRunning;
        for (Loom::Index channel = 0; channel < numOutputs; ++channel)
            std::fill_n (outputs[channel], frames, static_cast<double> (generation));
        --audioRunning;
    }

    void getState (Loom::PatcherStateInterface& state) override
    {
        check();
        StatefulPatcher::getState (state);
    }

    using StatefulPatcher::initialize;
    void initialize (Loom::PatcherStateInterface& state) override
    {
        check();
        StatefulPatcher::initialize (state);
    }

    void prepareToProcess (Loom::SampleRate rate, Loom::Index blockSize, bool force) override
    {
        check();
        StatefulPatcher::prepareToProcess (rate, blockSize, force);
    }

private:
    // Counts a state call made while a block is running.
    void check()
    {
        if (audioRunning.load() != 0)
            ++overlaps;
    }

    std::atomic<int>& audioRunning;
    std::atomic<int>& overlaps;
    std::atomic<int>& live;
};

// The main thread replaces the patcher as fast as it can while the audio thread runs 16-frame
// blocks. Any overlap, mixed block, backward generation or refusal fails the test.
TEST (PatcherReplacement, ReplacingWhileTheAudioThreadProcessesNeverOverlapsABlock)
{
    std::atomic<int> audioRunning { 0 }, overlaps { 0 }, live { 0 };
    auto makePatcher = [&] { return std::make_unique<WatchedPatcher> (audioRunning, overlaps, live); };

    TestEngine engine;
    engine.setPatcher (makePatcher());
    engine.prepareToProcess (48000.0, 16, false);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, badBlocks { 0 };

    std::thread audio ([&]
    {
        Buffers in (2, 16), out (2, 16);
        double lastGeneration = 0.0;
        while (! stop.load())
        {
            // The -1 sentinel marks a block the engine held off without calling the patcher. Such
            // blocks are skipped rather than judged.
            out.data[0][0] = -1.0;
            engine.process (in.pointers.data(), 2, out.pointers.data(), 2, 16, nullptr, nullptr);
            const auto sample = out.data[0][0];
            if (sample == -1.0)
                continue; // held off
            // Either the complete old or the complete new patcher: generations never go back.
            if (sample < lastGeneration || out.data[1][15] != sample)
                ++badBlocks;
            // Generations only rise because each replacement's state carries the previous
            // generation, which the new patcher raises by 1.
            lastGeneration = sample;
            ++blocks;
        }
    });

    // At least 1.5 s, then on until both threads have done enough to mean something: a loaded machine
    // can starve either of them for a while.
    int replacements = 0, refused = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto enough = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Stops after 1.5 s once both counts pass 100, or after 30 s in any case, whichever comes
        // first.
        return elapsed > 30s || (elapsed > 1500ms && replacements > 100 && blocks.load() > 100);
    };
    while (! enough())
    {
        if (engine.setPatcher (makePatcher()))
            ++replacements;
        else
            ++refused;
    }

    stop = true;
    audio.join();

    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_EQ (refused, 0);
    EXPECT_GT (replacements, 100);
    EXPECT_GT (blocks.load(), 100);
    // Only the installed patcher is still alive, and its generation equals the number of
    // successful replacements.
    EXPECT_EQ (live.load(), 1);
    EXPECT_EQ (static_cast<WatchedPatcher&> (engine.getPatcher()).generation, replacements);
    EXPECT_FALSE (engine.isPatcherChanging());
    EXPECT_FALSE (engine.isInProcess());
}

} // namespace
} // namespace LoomTest
