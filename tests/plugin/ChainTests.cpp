#include "ChainRig.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ids = ParameterIds;

namespace
{
constexpr double rate = 48000.0;

int expectedFactor (int choice, double sampleRate)
{
    const int steps = sampleRate > 130000.0 ? 2 : (sampleRate > 66000.0 ? 1 : 0);
    return 1 << juce::jmax (0, choice - steps);
}

TEST (Lifecycle, OversamplingStepsDownAtHighRatesAndReportsItsLatency)
{
    for (const double sampleRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int choice = 0; choice <= 4; ++choice)
        {
            ChainRig rig;
            rig.set (ids::oversampling, (float) choice);
            rig.prepare (sampleRate, 256);

            SCOPED_TRACE (juce::String (sampleRate) + " Hz, choice " + juce::String (choice));
            const int factor = expectedFactor (choice, sampleRate);
            EXPECT_EQ (rig.engine().getOversamplingFactor(), factor);
            EXPECT_EQ (rig.processor().getLatencySamples(), rig.engine().getLatency());
            if (factor == 1)
            {
                EXPECT_EQ (rig.engine().getLatency(), 0);
            }
            else
            {
                EXPECT_GT (rig.engine().getLatency(), 0);
            }
        }
}

TEST (Lifecycle, ChunkSizeIsTheHostBlockButAtLeast32)
{
    for (const auto& [block, chunk] : { std::pair { 16, 32 }, std::pair { 1, 32 }, std::pair { 1024, 1024 } })
    {
        ChainRig rig;
        rig.prepare (rate, block);
        EXPECT_EQ (rig.engine().getMaxBlock(), chunk) << block;
    }
}

struct LatencyCounter : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};

TEST (Lifecycle, OversamplingChangeRepreparesAndAlwaysTellsTheHost)
{
    ChainRig rig;
    LatencyCounter counter;
    rig.processor().addListener (&counter);

    // Before the first preparation a change waits for it.
    rig.set (ids::oversampling, 1.0f);
    rig.processor().handleUpdateNowIfNeeded();
    EXPECT_EQ (counter.latencyChanges, 0);
    rig.prepare (192000.0, 512);
    EXPECT_EQ (rig.engine().getOversamplingFactor(), 1); // "2x" at 192 kHz runs without oversampling

    // Off and 2x both run at 1x here: the latency stays 0, yet the host hears of it.
    const int before = counter.latencyChanges;
    rig.set (ids::oversampling, 0.0f);
    rig.processor().handleUpdateNowIfNeeded();
    EXPECT_EQ (counter.latencyChanges, before + 1);
    EXPECT_EQ (rig.processor().getLatencySamples(), 0);

    rig.set (ids::oversampling, 4.0f);
    rig.processor().handleUpdateNowIfNeeded();
    EXPECT_EQ (rig.engine().getOversamplingFactor(), 4);
    EXPECT_GT (rig.processor().getLatencySamples(), 0);
    EXPECT_EQ (rig.processor().getLatencySamples(), rig.engine().getLatency());

    // A change and its undo before the update runs leave the engine as it was (no re-preparation,
    // which would forget the amount sent to the patch).
    rig.run (signals::sine (2, 512, 440.0, 192000.0, 0.25f), 512);
    ASSERT_GE (rig.engine().getLastSentAmount(), 0.0f);
    rig.set (ids::oversampling, 2.0f);
    rig.set (ids::oversampling, 4.0f);
    rig.processor().handleUpdateNowIfNeeded();
    EXPECT_GE (rig.engine().getLastSentAmount(), 0.0f);

    rig.processor().removeListener (&counter);
}

TEST (Bypass, DelaysTheDryInputByExactlyTheReportedLatencyWithoutAGlide)
{
    for (int choice = 0; choice <= 4; ++choice)
    {
        ChainRig rig;
        rig.set (ids::oversampling, (float) choice);
        rig.set (ids::bypass, 1.0f);
        rig.set (ids::amount, 100.0f);
        rig.set (ids::inputGain, 12.0f);
        rig.prepare (rate, 512);

        const int latency = rig.processor().getLatencySamples();
        SCOPED_TRACE ("choice " + juce::String (choice) + ", latency " + juce::String (latency));
        EXPECT_EQ (latency == 0, choice == 0);

        const int at = 100;
        const auto out = rig.run (signals::impulse (2, 2048, at), 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), i == at + latency ? 1.0f : 0.0f) << "channel " << c << ", sample " << i;
    }
}

TEST (Bypass, GlidesOutAndBackToExactlyTheProcessedSignal)
{
    // Two identical chains; the second is bypassed for a while. Bypass only mixes at the very end,
    // so once its crossfade has ended the second must match the first sample for sample.
    ChainRig reference, toggled;
    for (auto* rig : { &reference, &toggled })
    {
        rig->set (ids::amount, 60.0f);
        rig->prepare (rate, 480);
    }
    const auto input = signals::whiteNoise (2, 480, 0.3f, 7);

    auto runBoth = [&] (int blocks) -> float
    {
        float worst = 0.0f;
        for (int b = 0; b < blocks; ++b)
            worst = juce::jmax (worst, signals::maxDifference (reference.run (input, 480), toggled.run (input, 480), 0, 480));
        return worst;
    };

    EXPECT_EQ (runBoth (5), 0.0f);
    toggled.set (ids::bypass, 1.0f);
    EXPECT_GT (runBoth (20), 0.01f);
    toggled.set (ids::bypass, 0.0f);
    runBoth (30); // 0.3 s: the 20 ms glide has long stalled at its target
    EXPECT_EQ (runBoth (5), 0.0f);
    EXPECT_EQ (toggled.engine().getWet(), 1.0f);
}

TEST (Clip, OutputNeverExceedsFullScaleAtFullOutputGain)
{
    for (int choice : { 0, 1, 3 })
        for (int mode = 0; mode <= 2; ++mode)
        {
            ChainRig rig;
            rig.set (ids::oversampling, (float) choice);
            rig.set (ids::clip, 1.0f);
            rig.set (ids::clipMode, (float) mode);
            rig.set (ids::outputGain, 42.0f);
            rig.set (ids::amount, 100.0f);
            rig.prepare (rate, 256);

            auto input = signals::sine (2, 9600, 80.0, rate, 0.5f);
            const auto noise = signals::whiteNoise (2, 9600, 0.2f, 3);
            for (int c = 0; c < 2; ++c)
                input.addFrom (c, 0, noise, c, 0, 9600);

            const auto out = rig.run (input, 256);
            EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f) << "choice " << choice << ", mode " << mode;
            EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.9f);
        }
}

TEST (Layouts, MonoInputsAreDuplicatedAndMonoOutputsGetTheMean)
{
    const auto mono = signals::whiteNoise (1, 4096, 0.4f, 11);

    ChainRig stereo, monoToStereo, monoToMono;
    stereo.prepare (rate, 512, 2, 2);
    monoToStereo.prepare (rate, 512, 1, 2);
    monoToMono.prepare (rate, 512, 1, 1);
    for (auto* rig : { &stereo, &monoToStereo, &monoToMono })
        rig->set (ids::amount, 70.0f);

    const auto fromStereo = stereo.run (mono, 512); // the rig feeds the one channel to both inputs
    const auto fromMonoToStereo = monoToStereo.run (mono, 512);
    const auto fromMonoToMono = monoToMono.run (mono, 512);

    ASSERT_EQ (fromMonoToStereo.getNumChannels(), 2);
    ASSERT_EQ (fromMonoToMono.getNumChannels(), 1);
    EXPECT_GT (fromStereo.getRMSLevel (0, 0, 4096), 0.05f);
    EXPECT_EQ (signals::maxDifference (fromStereo, fromMonoToStereo, 0, 4096), 0.0f);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (fromMonoToMono.getSample (0, i), 0.5f * (fromStereo.getSample (0, i) + fromStereo.getSample (1, i))) << i;
}

TEST (Chunks, ALongHostBlockEqualsTheSameAudioInSmallBlocks)
{
    const auto input = signals::whiteNoise (2, 6000, 0.4f, 5);

    ChainRig longBlocks, smallBlocks;
    for (auto* rig : { &longBlocks, &smallBlocks })
    {
        rig->set (ids::amount, 40.0f);
        rig->set (ids::clip, 1.0f);
        rig->set (ids::bypass, 1.0f);
        rig->prepare (rate, 512);
    }

    // Half way through, bypass glides off, so the dry buffer and the smoothers must run on across seams.
    auto firstHalf = juce::AudioBuffer<float> (2, 3000);
    auto secondHalf = juce::AudioBuffer<float> (2, 3000);
    for (int c = 0; c < 2; ++c)
    {
        firstHalf.copyFrom (c, 0, input, c, 0, 3000);
        secondHalf.copyFrom (c, 0, input, c, 3000, 3000);
    }

    const auto a1 = longBlocks.run (firstHalf, 1000);
    const auto b1 = smallBlocks.run (firstHalf, 100);
    longBlocks.set (ids::bypass, 0.0f);
    smallBlocks.set (ids::bypass, 0.0f);
    const auto a2 = longBlocks.run (secondHalf, 1000);
    const auto b2 = smallBlocks.run (secondHalf, 100);

    EXPECT_EQ (signals::maxDifference (a1, b1, 0, 3000), 0.0f);
    EXPECT_LT (signals::maxDifference (a2, b2, 0, 3000), 1.0e-6f);
    EXPECT_GT (a2.getRMSLevel (0, 0, 3000), 0.05f);
}

TEST (Amount, GlidesToThePatchOnceEveryTwoSamplesAndLandsOnTarget)
{
    ChainRig small, large;
    for (auto* rig : { &small, &large })
        rig->prepare (rate, 2);

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    small.run (silence, 2);
    large.run (silence, 2);
    EXPECT_EQ (small.engine().getLastSentAmount(), 0.0f);

    small.set (ids::amount, 100.0f);
    large.set (ids::amount, 100.0f);

    // Blocks of two samples: every block sends one new value, rising with a 50 ms time constant.
    std::vector<float> sent;
    juce::AudioBuffer<float> two (2, 2);
    two.clear();
    for (int block = 0; block < 24000; ++block) // one second
    {
        small.run (two, 2);
        sent.push_back (small.engine().getLastSentAmount());
    }

    const int stepsPerTimeConstant = 1200; // 50 ms of two-sample steps at 48 kHz
    EXPECT_NEAR (sent[stepsPerTimeConstant - 1], 100.0f * (1.0f - std::exp (-1.0f)), 0.05f);
    EXPECT_NEAR (sent[2 * stepsPerTimeConstant - 1], 100.0f * (1.0f - std::exp (-2.0f)), 0.05f);

    size_t landed = 0;
    while (sent[landed] != 100.0f)
    {
        ASSERT_GT (sent[landed], landed == 0 ? 0.0f : sent[landed - 1]) << landed;
        ++landed;
        ASSERT_LT (landed, sent.size());
    }
    // The last step short of the target is at most 0.02 away and a step before the snap more than that.
    EXPECT_LE (sent[landed - 1], 99.98f);
    EXPECT_GT (sent[landed - 1], 99.979f);
    EXPECT_EQ (sent.back(), 100.0f);

    // The same second in one host block of 48000 samples (chunks of 32) steps at the same grid.
    juce::AudioBuffer<float> second (2, 48000);
    second.clear();
    large.run (second, 48000);
    EXPECT_EQ (large.engine().getSmoothedAmount(), 100.0f);

    ChainRig partial;
    partial.prepare (rate, 2);
    partial.run (silence, 2);
    partial.set (ids::amount, 100.0f);
    juce::AudioBuffer<float> tenth (2, 4800);
    tenth.clear();
    partial.run (tenth, 4800);
    EXPECT_EQ (partial.engine().getSmoothedAmount(), sent[2399]);
}

TEST (Robustness, NonFiniteParameterValuesNeverReachTheChain)
{
    ChainRig rig;
    rig.prepare (rate, 256);
    for (auto* id : { ids::amount, ids::inputGain, ids::outputGain, ids::clip, ids::clipKnee, ids::clipMode,
                      ids::autoGainComp, ids::bypass })
        rig.processor().apvts.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    const auto out = rig.run (signals::sine (2, 4096, 1000.0, rate, 0.5f), 256);
    EXPECT_TRUE (signals::allFiniteAndNormal (out));
    EXPECT_GT (out.getRMSLevel (0, 2048, 2048), 0.1f);
    EXPECT_EQ (rig.engine().getSmoothedAmount(), 0.0f);

    // Infinite values are limited like any other.
    rig.processor().apvts.getRawParameterValue (ids::outputGain)->store (std::numeric_limits<float>::infinity());
    rig.processor().apvts.getRawParameterValue (ids::clip)->store (1.0f);
    const auto loud = rig.run (signals::sine (2, 4096, 1000.0, rate, 0.5f), 256);
    EXPECT_TRUE (signals::allFiniteAndNormal (loud));
}

TEST (Robustness, UnpreparedOrUnexpectedBuffersGiveSilence)
{
    TavrinelProcessor processor;
    juce::MidiBuffer midi;
    auto noise = signals::whiteNoise (2, 256, 0.5f, 1);
    processor.processBlock (noise, midi);
    EXPECT_EQ (noise.getMagnitude (0, 256), 0.0f);

    processor.setRateAndBufferSizeDetails (rate, 256);
    processor.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> oneChannel (1, 256);
    oneChannel.copyFrom (0, 0, signals::whiteNoise (1, 256, 0.5f, 2), 0, 0, 256);
    processor.processBlock (oneChannel, midi); // the layout is stereo: the second channel is missing
    EXPECT_EQ (oneChannel.getMagnitude (0, 256), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
}

TEST (Robustness, AHostBufferFlaggedSilentIsProcessedAsZeros)
{
    ChainRig rig;
    rig.set (ids::amount, 50.0f);
    rig.prepare (rate, 256);
    rig.run (signals::whiteNoise (2, 2048, 0.5f, 4), 256);

    juce::AudioBuffer<float> cleared (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 400; ++i)
    {
        cleared.clear();
        rig.processor().processBlock (cleared, midi);
    }
    EXPECT_TRUE (signals::allFiniteAndNormal (cleared));
    EXPECT_LT (cleared.getMagnitude (0, 256), 1.0e-6f);
}
} // namespace

namespace
{
// The patch gets louder with the amount; at the default 8x the gain match holds the output's loudness to the
// input's once its 3 s envelopes have settled.
TEST (GainMatch, KeepsTheInputLoudnessOnSteadyPinkNoise)
{
    const int length = (int) (4.0 * rate);
    const auto input = signals::pinkNoise (2, length, rate, 0.1f, 23);
    const int from = (int) (3.0 * rate);
    const double inputDb = signals::kWeightedLevelDb (input, rate, from, length - 2048);

    for (const float amount : { 0.0f, 50.0f, 100.0f })
    {
        ChainRig rig;
        rig.set (ids::amount, amount);
        rig.prepare (rate, 512);
        const auto out = rig.run (input, 512);
        const int latency = rig.processor().getLatencySamples();

        const double outputDb = signals::kWeightedLevelDb (out, rate, from + latency, length - 2048 + latency);
        EXPECT_NEAR (outputDb, inputDb, 0.1) << "amount " << amount;
    }

    // Without it the full amount is plainly louder, so the match above did real work.
    ChainRig unmatched;
    unmatched.set (ids::amount, 100.0f);
    unmatched.set (ids::autoGainComp, 0.0f);
    unmatched.prepare (rate, 512);
    const auto out = unmatched.run (input, 512);
    EXPECT_GT (signals::kWeightedLevelDb (out, rate, from, length - 2048) - inputDb, 3.0);
}
} // namespace

namespace
{
// Without oversampling the clipper's 20 ms crossfade is 960 samples at 48 kHz. A loud 100 Hz sine (one cycle per
// 480-sample block) drives it well into the knee, where the characters differ plainly.
constexpr int clipBlock = 480;
constexpr int clipFade = 960;

void setUpClipper (ChainRig& rig, int mode, bool clipOn)
{
    rig.set (ids::oversampling, 0.0f);
    rig.set (ids::amount, 50.0f);
    rig.set (ids::outputGain, 9.0f);
    rig.set (ids::clipKnee, 100.0f);
    rig.set (ids::clip, clipOn ? 1.0f : 0.0f);
    rig.set (ids::clipMode, (float) mode);
    rig.prepare (rate, clipBlock);
}

const juce::AudioBuffer<float>& clipInput()
{
    static const auto cycle = signals::sine (2, clipBlock, 100.0, rate, 0.8f);
    return cycle;
}

juce::AudioBuffer<float> runBlocks (ChainRig& rig, int blocks)
{
    juce::AudioBuffer<float> out (2, blocks * clipBlock);
    for (int b = 0; b < blocks; ++b)
    {
        const auto block = rig.run (clipInput(), clipBlock);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * clipBlock, block, c, 0, clipBlock);
    }
    return out;
}

// The clipper acts after everything that feeds back, so chains that differ only in their character hear the same
// samples; Digital keeps no filter state, so a chain that has just switched to it must match one that always had it.
TEST (ClipCharacter, AChangeCrossfadesFromTheOldCharacterOverTwentyMilliseconds)
{
    ChainRig switching, transformer, digital;
    setUpClipper (switching, 1, true);
    setUpClipper (transformer, 1, true);
    setUpClipper (digital, 0, true);

    const auto before = runBlocks (switching, 3);
    EXPECT_EQ (signals::maxDifference (before, runBlocks (transformer, 3), 0, before.getNumSamples()), 0.0f);
    runBlocks (digital, 3);

    switching.set (ids::clipMode, 0.0f);
    const auto mixed = runBlocks (switching, 4);
    const auto old = runBlocks (transformer, 4);
    const auto now = runBlocks (digital, 4);
    ASSERT_GT (signals::maxDifference (old, now, 0, clipFade), 0.05f);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < clipFade; ++i)
        {
            // The old character's weight starts at 1 and falls by 1/960 per sample.
            const double w = (double) (clipFade - i) / clipFade;
            const double expected = (1.0 - w) * now.getSample (c, i) + w * old.getSample (c, i);
            ASSERT_NEAR (mixed.getSample (c, i), expected, 1.0e-6) << "channel " << c << ", sample " << i;
        }
        for (int i = clipFade; i < mixed.getNumSamples(); ++i)
            ASSERT_EQ (mixed.getSample (c, i), now.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
}

TEST (ClipCharacter, NoCrossfadeAfterAPreparationOrWhileTheClipperIsOff)
{
    // Changed just before a new preparation: the first block after it has the new character at once.
    {
        ChainRig switching, digital;
        setUpClipper (switching, 1, true);
        setUpClipper (digital, 0, true);
        runBlocks (switching, 3);
        runBlocks (digital, 3);

        switching.set (ids::clipMode, 0.0f);
        switching.prepare (rate, clipBlock);
        digital.prepare (rate, clipBlock);
        const auto a = runBlocks (switching, 3);
        EXPECT_EQ (signals::maxDifference (a, runBlocks (digital, 3), 0, a.getNumSamples()), 0.0f);
    }

    // Changed while the clip mix is 0: nothing to fade from when the clipper comes back.
    {
        ChainRig switching, digital;
        setUpClipper (switching, 1, false);
        setUpClipper (digital, 0, false);
        runBlocks (switching, 3);
        runBlocks (digital, 3);

        switching.set (ids::clipMode, 0.0f);
        runBlocks (switching, 1);
        runBlocks (digital, 1);
        for (auto* rig : { &switching, &digital })
            rig->set (ids::clip, 1.0f);
        const auto a = runBlocks (switching, 3);
        const auto b = runBlocks (digital, 3);
        EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.5f);
        EXPECT_EQ (signals::maxDifference (a, b, 0, a.getNumSamples()), 0.0f);
    }
}

// The gain-match gain starts at the static gain, glides with 400 ms at the oversampled rate, and its target first
// moves 32 base-rate samples after the match is switched on.
TEST (GainMatch, StartsAtTheStaticGainGlidesTo1WhenOffAndWaits32SamplesWhenOn)
{
    ChainRig rig; // 8x: the smoother steps eight times per base-rate sample
    rig.set (ids::amount, 50.0f);
    rig.prepare (rate, 480);
    const float s = TavrinelEngine::staticGain (50.0f);

    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    rig.run (silence, 480);
    EXPECT_EQ (rig.engine().getGainMatchGain(), s); // set at once, and silence leaves no correction
    EXPECT_EQ (rig.engine().getGainMatchTarget(), s);

    rig.set (ids::autoGainComp, 0.0f);
    juce::AudioBuffer<float> timeConstant (2, 19200); // 400 ms
    timeConstant.clear();
    rig.run (timeConstant, 480);
    EXPECT_NEAR (rig.engine().getGainMatchGain(), 1.0f - (1.0f - s) * std::exp (-1.0f), 3.0e-3f);
    EXPECT_EQ (rig.engine().getGainMatchTarget(), 1.0f);

    rig.set (ids::autoGainComp, 1.0f);
    const auto noise = signals::whiteNoise (2, 32, 0.3f, 9);
    juce::AudioBuffer<float> one (2, 1);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (rig.engine().getGainMatchTarget(), 1.0f) << i;
        for (int c = 0; c < 2; ++c)
            one.setSample (c, 0, noise.getSample (c, i));
        rig.run (one, 1);
    }
    EXPECT_GE (rig.engine().getGainMatchTarget(), 0.7079f * s);
    EXPECT_LE (rig.engine().getGainMatchTarget(), 1.4125f * s);

    // Off in the first block after a preparation: 1 at once.
    ChainRig off;
    off.set (ids::amount, 50.0f);
    off.set (ids::autoGainComp, 0.0f);
    off.prepare (rate, 480);
    off.run (silence, 480);
    EXPECT_EQ (off.engine().getGainMatchGain(), 1.0f);
}
} // namespace
