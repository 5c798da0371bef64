#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A processor as a host drives it: a layout, a rate and block size, parameters set through the host
// interface, and audio processed block by block.
class ChainRig
{
public:
    ChainRig();

    TavrinelProcessor& processor() { return *instance; }
    TavrinelEngine& engine() { return instance->engine; }

    /** Sets a parameter to a real value through the host interface. */
    void set (const char* id, float value);

    /** Chooses the layout, then prepares as a host does; the oversampling choice is read here. */
    void prepare (double sampleRate, int blockSize, int inputChannels = 2, int outputChannels = 2);

    /** Runs an input (channels = the input channel count) through in blocks of blockSize and returns what
        the host's output channels held afterwards. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize);

    int inputChannels() const { return numIn; }
    int outputChannels() const { return numOut; }

private:
    std::unique_ptr<TavrinelProcessor> instance;
    int numIn = 2;
    int numOut = 2;
};

namespace signals
{
/** A unit impulse at one sample, on every channel. */
juce::AudioBuffer<float> impulse (int channels, int length, int at);

/** A sine of the given peak on every channel. */
juce::AudioBuffer<float> sine (int channels, int length, double frequency, double sampleRate, float peak);

/** Steady pink noise (-3 dB per octave) band-limited to 20 kHz as measurement noise is, independent per
    channel, scaled to the given RMS. */
juce::AudioBuffer<float> pinkNoise (int channels, int length, double sampleRate, float rms, std::uint32_t seed);

/** White noise with the given peak, independent per channel. */
juce::AudioBuffer<float> whiteNoise (int channels, int length, float peak, std::uint32_t seed);

/** The largest absolute difference of two equally shaped buffers over a range of samples. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end);

/** The K-weighted loudness (mean over channels of the mean square) in dB of a range, as the gain match hears it. */
double kWeightedLevelDb (const juce::AudioBuffer<float>& audio, double sampleRate, int start, int end);

bool allFiniteAndNormal (const juce::AudioBuffer<float>& audio);
} // namespace signals
