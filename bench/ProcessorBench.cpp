// The processor's whole block at every common rate and oversampling choice, reported as the share of one
// core that real-time processing takes (core%): blocks of 512, gain match and clipper on, the effect
// amount still or swept (a swept amount keeps the patch in two-sample slices).
#include <plugin/ParameterIds.h>
#include <plugin/PluginProcessor.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <time.h>

namespace
{
constexpr int blockSize = 512;
constexpr double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };

juce::AudioBuffer<float> noise (int length)
{
    juce::AudioBuffer<float> audio (2, length);
    std::mt19937 random (17);
    std::normal_distribution<float> white (0.0f, 0.1f);
    for (int c = 0; c < 2; ++c)
    {
        float low = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            low = 0.97f * low + 0.03f * white (random) * 8.0f; // some weight below 1 kHz
            audio.setSample (c, i, low + white (random));
        }
    }
    return audio;
}

const char* const choiceNames[] { "Off", "2x", "4x", "8x", "16x" };

void processBlock (benchmark::State& state)
{
    // The parameter store runs a timer, which wants a message manager to exist.
    juce::MessageManager::getInstance();

    const double rate = rates[state.range (0)];
    const int choice = (int) state.range (1);
    const bool swept = state.range (2) != 0;

    auto processor = std::make_unique<TavrinelProcessor>();
    auto& apvts = processor->apvts;
    apvts.getRawParameterValue (ParameterIds::oversampling)->store ((float) choice);
    apvts.getRawParameterValue (ParameterIds::autoGainComp)->store (1.0f);
    apvts.getRawParameterValue (ParameterIds::clip)->store (1.0f);
    apvts.getRawParameterValue (ParameterIds::amount)->store (50.0f);
    auto* amount = apvts.getRawParameterValue (ParameterIds::amount);

    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);

    const auto input = noise ((int) rate * 2);
    const int blocksInInput = input.getNumSamples() / blockSize;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // Thread CPU time around the whole loop, so the share of a core is a plain number.
    auto cpuSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };
    const double started = cpuSeconds();

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, position * blockSize, blockSize);
        if (swept) // a slow triangle over the whole range, one step per block, as host automation
            amount->store (100.0f * std::abs (1.0f - 2.0f * (float) position / (float) blocksInInput));
        position = (position + 1) % blocksInInput;

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double blockSeconds = blockSize / rate;
    state.counters["core%"] = 100.0 * (cpuSeconds() - started) / ((double) state.iterations() * blockSeconds);
    state.SetLabel (juce::String (rate / 1000.0, 1).toStdString() + " kHz, " + choiceNames[choice] + " (runs " + std::to_string (processor->engine.getOversamplingFactor()) + "x), amount "
                    + (swept ? "swept" : "still"));
}

BENCHMARK (processBlock)
    ->ArgNames ({ "rate", "oversampling", "swept" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2, 3, 4 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (0.2);
} // namespace
