/*
 * Drives a TavrinelProcessor the way a host would. prepare picks a mono or stereo layout, then
 * sets the rate and block size, then calls prepareToPlay. run then slices an input into host-sized
 * blocks through processBlock. set routes parameter changes through the host interface. The
 * signals helpers build the test inputs (impulse, sine, band-limited pink noise, white noise) and
 * measure outputs: largest difference, K-weighted level, and a finite, non-subnormal check.
 */
#include "ChainRig.h"

#include <cmath>
#include <random>

ChainRig::ChainRig() : instance (std::make_unique<TavrinelProcessor>()) {}

void ChainRig::set (const char* id, float value)
{
    // The id must name a parameter in apvts; convertTo0to1 maps the real value through that
    // parameter's range before it reaches the host.
    auto* param = instance->apvts.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void ChainRig::prepare (double sampleRate, int blockSize, int inputChannels, int outputChannels)
{
    numIn = inputChannels;
    numOut = outputChannels;

    // Any count other than 1 gets a stereo set.
    auto setOf = [] (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setOf (numIn));
    layout.outputBuses.add (setOf (numOut));
    // The layout is set before any preparation, so prepareToPlay sees the final channel counts.
    const bool accepted = instance->setBusesLayout (layout);
    jassertquiet (accepted);

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> ChainRig::run (const juce::AudioBuffer<float>& input, int blockSize)
{
    const int length = input.getNumSamples();
    // The work buffer has room for the larger of the two buses, because processBlock reads inputs
    // and writes outputs in the same buffer.
    const int channels = juce::jmax (numIn, numOut);
    juce::AudioBuffer<float> output (numOut, length);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // The last slice may be short: 6000 samples in blocks of 1000 give six full slices, and
        // 100 samples left at the end would give one slice of 100.
        const int n = juce::jmin (blockSize, length - start);
        // The arguments are keepExisting false, clearExtra false and avoidReallocating true, so
        // shorter slices reuse the buffer's memory.
        block.setSize (channels, n, false, false, true);
        // Clearing leaves zeros in any output channel past the input count.
        block.clear();
        for (int c = 0; c < numIn; ++c)
            block.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), start, n);

        instance->processBlock (block, midi);

        for (int c = 0; c < numOut; ++c)
            output.copyFrom (c, start, block, c, 0, n);
    }

    return output;
}

namespace signals
{
// at must lie within [0, length).
juce::AudioBuffer<float> impulse (int channels, int length, int at)
{
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    for (int c = 0; c < channels; ++c)
        audio.setSample (c, at, 1.0f);
    return audio;
}

juce::AudioBuffer<float> sine (int channels, int length, double frequency, double sampleRate, float peak)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int i = 0; i < length; ++i)
    {
        // The phase comes from the sample index, so every channel starts at zero phase and holds
        // the same samples.
        const auto v = (float) (peak * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, v);
    }
    return audio;
}

namespace
{
// An Audio EQ Cookbook low-pass section.
kesh::Biquad lowPass (double sampleRate, double frequency, double q)
{
    const double w0 = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double c = std::cos (w0);
    const double a0 = 1.0 + alpha;
    kesh::Biquad s;
    s.b0 = (1.0 - c) / 2.0 / a0;
    s.b1 = (1.0 - c) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * c / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}
} // namespace

juce::AudioBuffer<float> pinkNoise (int channels, int length, double sampleRate, float rms, std::uint32_t seed)
{
    juce::AudioBuffer<float> audio (channels, length);
    // One generator is shared by all channels, so each channel draws the next stretch of the
    // sequence and the channels differ.
    std::mt19937 random (seed);
    std::normal_distribution<double> white (0.0, 1.0);

    for (int c = 0; c < channels; ++c)
    {
        // Paul Kellet's refined pink filter: within 0.05 dB of -3 dB/octave above 10 Hz at 44.1-48 kHz.
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        // Fourth-order Butterworth at 20 kHz (or below Nyquist at low rates).
        const double corner = juce::jmin (20000.0, 0.45 * sampleRate);
        auto lp1 = lowPass (sampleRate, corner, 0.5411961);
        auto lp2 = lowPass (sampleRate, corner, 1.3065630);
        double sumSquares = 0.0;
        auto* out = audio.getWritePointer (c);
        for (int i = 0; i < length; ++i)
        {
            const double w = white (random);
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            const double pink = lp2.process (lp1.process (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362));
            // b6 is updated only after the sum uses it, so it adds the previous sample's white
            // value.
            b6 = w * 0.115926;
            out[i] = (float) pink;
            sumSquares += pink * pink;
        }
        // The scale is taken from each channel's measured RMS, so each channel hits the rms
        // argument exactly; jmax keeps the divisor at least 1.
        const double scale = rms / std::sqrt (sumSquares / juce::jmax (1, length));
        juce::FloatVectorOperations::multiply (out, (float) scale, length);
    }
    return audio;
}

juce::AudioBuffer<float> whiteNoise (int channels, int length, float peak, std::uint32_t seed)
{
    juce::AudioBuffer<float> audio (channels, length);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, uniform (random));
    return audio;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    float worst = 0.0f;
    // Only channels present in both buffers are compared, and [start, end) must exist in each.
    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = start; i < end; ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

double kWeightedLevelDb (const juce::AudioBuffer<float>& audio, double sampleRate, int start, int end)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        // A fresh filter for each channel runs from sample 0, so its state has settled by start;
        // only samples from start on are summed.
        TavrinelEngine::KWeighting k;
        k.prepare (sampleRate);
        for (int i = 0; i < end; ++i)
        {
            const double y = k.process (audio.getSample (c, i));
            if (i >= start)
                sum += y * y;
        }
    }
    const double meanSquare = sum / ((double) audio.getNumChannels() * (end - start));
    // Pure silence gives log10(0), which is negative infinity.
    return 10.0 * std::log10 (meanSquare);
}

bool allFiniteAndNormal (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = audio.getSample (c, i);
            // Zero passes, but subnormals, infinities and NaN fail.
            if (! std::isfinite (v) || (v != 0.0f && ! std::isnormal (v)))
                return false;
        }
    return true;
}
} // namespace signals
