// LV2 and VST3 hosts on Linux prepare, release and destroy the processor on threads of their own, while an
// oversampling change re-prepares the engine on JUCE's message thread. Here the test's main thread is the
// message thread and a second thread plays the host, after a random short delay.
#include "plugin/LatencyHandOver.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1024;
constexpr int rounds = 200; // a re-preparation to 16x takes about 7 ms here, so a round costs about 10 ms

void setOversampling (TavrinelProcessor& processor, int choice)
{
    auto* param = processor.apvts.getParameter (ParameterIds::oversampling);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) choice));
}

std::unique_ptr<TavrinelProcessor> preparedProcessor (int choice)
{
    auto processor = std::make_unique<TavrinelProcessor>();
    setOversampling (*processor, choice);
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    processor->handleUpdateNowIfNeeded(); // the change above was read by the preparation
    return processor;
}

// Runs the message loop until the host thread has done its work, then once more for anything it left queued.
template <typename HostWork>
void raceWithTheMessageThread (std::mt19937& random, HostWork&& hostWork)
{
    const auto delay = std::chrono::microseconds (random() % 4000);
    std::atomic<bool> done { false };
    std::thread host ([&] {
        std::this_thread::sleep_for (delay);
        hostWork();
        done = true;
    });

    auto* messages = juce::MessageManager::getInstance();
    while (! done)
        messages->runDispatchLoopUntil (1);

    host.join();
    messages->runDispatchLoopUntil (1);
}

// Between the change and the re-preparation lies the message queue; the test starts with it empty.
void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TEST (LifecycleThreads, DestructionRightAfterAnOversamplingChangeWaitsForOrSkipsTheRepreparation)
{
    std::mt19937 random (13);
    drainMessages();

    for (int round = 0; round < rounds; ++round)
    {
        auto processor = preparedProcessor (round % 2 == 0 ? 1 : 3);
        setOversampling (*processor, 4); // "16x": the longest re-preparation
        raceWithTheMessageThread (random, [&] { processor.reset(); });
    }
}

TEST (LifecycleThreads, PreparationRightAfterAnOversamplingChangeLeavesAConsistentEngine)
{
    std::mt19937 random (31);
    drainMessages();

    for (int round = 0; round < rounds; ++round)
    {
        const int before = (int) (random() % 5);
        const int after = (before + 1 + (int) (random() % 4)) % 5;
        const int hostBlock = round % 2 == 0 ? block : 256;
        auto processor = preparedProcessor (before);
        setOversampling (*processor, after);
        raceWithTheMessageThread (random, [&] {
            processor->setRateAndBufferSizeDetails (rate, hostBlock);
            processor->prepareToPlay (rate, hostBlock);
        });

        SCOPED_TRACE ("round " + juce::String (round) + ": " + juce::String (before) + " -> " + juce::String (after));
        ASSERT_EQ (processor->engine.getOversamplingFactor(), 1 << after);
        ASSERT_EQ (processor->engine.getMaxBlock(), hostBlock);
        ASSERT_EQ (processor->getLatencySamples(), processor->engine.getLatency());

        juce::AudioBuffer<float> audio (2, hostBlock);
        for (int i = 0; i < hostBlock; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.25f * (float) std::sin (0.05 * i));
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hostBlock; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    }
}

TEST (LifecycleThreads, ReleaseWaitsForARunningRepreparation)
{
    std::mt19937 random (7);
    drainMessages();

    for (int round = 0; round < rounds / 4; ++round)
    {
        auto processor = preparedProcessor (1);
        setOversampling (*processor, 4);
        raceWithTheMessageThread (random, [&] { processor->releaseResources(); });
        EXPECT_EQ (processor->engine.getOversamplingFactor(), 16);
    }
}

#if defined(__SANITIZE_THREAD__)
constexpr int handOverBatches = 20;
#else
constexpr int handOverBatches = 2000;
#endif
constexpr int handOversPerBatch = 1000;

// Two threads report at once, as a host's preparation and the message thread's re-preparation can: each
// prepares a latency of its own on every hand-over of a batch and reports it. Both walk the batch at the same
// pace, so on many hand-overs one thread's value arrives just as the other finishes telling. Returns how many
// hand-overs left the host told something other than the last latency prepared.
int handOversLeftStale (int batches)
{
    struct alignas (64) Slot // one cache line each, as two separate processors' hand-overs are
    {
        LatencyHandOver handOver;
        std::atomic<int> told { -1 };
    };
    std::vector<Slot> slots (handOversPerBatch);
    std::atomic<int> arrived { 0 };
    int stale = 0;

    const auto waitForBoth = [&arrived] (int count)
    {
        arrived.fetch_add (1);
        while (arrived.load() < count)
            std::this_thread::yield(); // a busy machine may have only one core for both
    };

    const auto player = [&] (int id)
    {
        for (int batch = 0; batch < batches; ++batch)
        {
            waitForBoth (6 * batch + 2);
            for (auto& slot : slots)
            {
                slot.handOver.prepared (2 * batch + id + 1);
                slot.handOver.report ([&slot] (int latency) { slot.told.store (latency, std::memory_order_relaxed); });
            }
            waitForBoth (6 * batch + 4);

            if (id == 0)
                for (auto& slot : slots)
                {
                    stale += slot.told.load() != slot.handOver.lastPrepared() ? 1 : 0;
                    slot.handOver.prepared (0);
                    slot.told = -1;
                }
            waitForBoth (6 * batch + 6);
        }
    };

    std::thread other (player, 1);
    player (0);
    other.join();
    return stale;
}

TEST (LatencyHandOverThreads, TheHostIsLastToldTheLastLatencyPrepared)
{
    const int handOvers = handOverBatches * handOversPerBatch;
    EXPECT_EQ (handOversLeftStale (handOverBatches), 0) << "of " << handOvers << " hand-overs";
}
} // namespace
