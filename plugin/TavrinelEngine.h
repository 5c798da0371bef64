#pragma once

#include "kesh/Biquad.h"
#include "kesh/ClipShaper.h"
#include "kesh/DcBlocker.h"
#include "loom/CoreObject.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The processor's signal chain: input gain, oversampling, the sound patch through the patcher runtime,
    gain match, output gain, the output clipper, the latency-aligned bypass and the meters.

    prepare() allocates everything and runs on the message thread while no chunk is processed;
    process() runs on the audio thread and neither allocates, locks nor waits.
*/
class TavrinelEngine
{
public:
    /** Five levels in dB (floor -120): written by the audio thread, read by the editor without locking.
        The editor resets maxTruePeakDb by storing -120. */
    struct Meter
    {
        std::atomic<float> rmsDbL { -120.0f };
        std::atomic<float> rmsDbR { -120.0f };
        std::atomic<float> peakDbL { -120.0f };
        std::atomic<float> peakDbR { -120.0f };
        std::atomic<float> maxTruePeakDb { -120.0f };
    };

    /** One-pole smoother, stepped in float: current = (current - target) * coeff + target. */
    struct Smoother
    {
        double rate = 48000.0;
        float coeff = 0.0f;
        float current = 0.0f;
        float target = 0.0f;

        /** Coefficient exp(-1 / (rate * seconds)); current and target both start at value. */
        void prepare (double sampleRate, double seconds, float value) noexcept;

        float step() noexcept
        {
            const float next = (current - target) * coeff + target;
            // Close to the target the float step rounds back onto itself and would stall an ulp short
            // for good; land on the target instead, so a glide always ends exactly there.
            current = next == current ? target : next;
            return current;
        }
    };

    /** ITU-R BS.1770 K-weighting for one channel: a high shelf, then a high-pass, in double. */
    struct KWeighting
    {
        kesh::Biquad shelf;
        kesh::Biquad highPass;

        void prepare (double sampleRate);
        double process (double x) noexcept { return highPass.process (shelf.process (x)); }
        void snapToZero() noexcept
        {
            shelf.snapToZero();
            highPass.snapToZero();
        }
    };

    /** A mean-square follower with separate attack and release coefficients. */
    struct Envelope
    {
        double level = 0.0;
        float attack = 0.0f;
        float release = 0.0f;

        void prepare (double sampleRate, double seconds) noexcept;
        void step (double meanSquare) noexcept
        {
            // With equal coefficients (as the gain match sets them) the pick is skipped: it would put a
            // comparison with the level into the recursion, which is what bounds this loop's speed.
            // Otherwise an indexed pick rather than a branch: on noise the comparison is a coin toss
            // that a branch would mispredict every other sample.
            double c = attack;
            if (attack != release)
            {
                const double coefficients[2] { release, attack };
                c = coefficients[meanSquare > level ? 1 : 0];
            }
            level = (level - meanSquare) * c + meanSquare;
        }
    };

    /** What one host block asks of the chain; the processor reads the parameters into it once per block. */
    struct Settings
    {
        float amount = 0.0f;      // effect amount, 0..100
        float inputGain = 1.0f;   // linear
        float outputGain = 1.0f;  // linear
        bool clip = false;
        float softness = 0.5f;    // 0..1
        int clipMode = 0;         // 0 Digital, 1 Transformer, 2 Diode
        bool autoGain = true;
        bool bypass = false;
    };

    TavrinelEngine();
    ~TavrinelEngine();

    TavrinelEngine (const TavrinelEngine&) = delete;
    TavrinelEngine& operator= (const TavrinelEngine&) = delete;

    /** Sizes and designs everything for a base rate, a largest chunk and a number of 2x oversampling
        stages (0..4). Allocates: message thread only, never while process() runs. */
    void prepare (double newSampleRate, int newMaxBlock, int newOsIndex);

    bool isPrepared() const noexcept { return prepared; }

    /** Runs the chain in place over two channels of numSamples base-rate samples (audio thread).
        Longer runs than the prepared chunk are split. Does nothing before the first preparation. */
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

    /** Updates a record's RMS (300 ms) and peak fields from one chunk at the base rate. The flag is
        accepted for the callers' symmetry and does not change the result. */
    void meter (Meter& record, const float* left, const float* right, int numSamples, bool isOutput,
                float& msL, float& msR) const noexcept;

    /** The static gain reduction in dB for an amount in percent, interpolated from an 11-point table. */
    static float staticGainDb (float amount) noexcept;

    /** 10^(-staticGainDb / 20): the gain-match gain before any loudness correction. */
    static float staticGain (float amount) noexcept;

    /** The slow loudness correction from the two mean-square envelopes, within about -3..+3 dB;
        1 while either envelope is too quiet to compare. */
    static float gainMatchCorrection (double inputLevel, double outputLevel, float staticGainValue) noexcept;

    /** Raises a record's maximum true peak to a linear peak; relaxed, as the editor may reset it meanwhile. */
    static void raiseTruePeak (Meter& record, float peak) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlock() const noexcept { return maxBlock; }
    int getOversamplingIndex() const noexcept { return osIndex; }
    int getOversamplingFactor() const noexcept { return osFactor; }
    int getLatency() const noexcept { return latency; }
    float getSmoothedAmount() const noexcept { return smoothedAmount; }
    float getLastSentAmount() const noexcept { return lastSentAmount; }
    float getGainMatchGain() const noexcept { return gainMatchSmoother.current; }
    float getGainMatchTarget() const noexcept { return gainMatchSmoother.target; }
    float getWet() const noexcept { return wetSmoother.current; }
    Loom::CoreObject& getCore() noexcept { return core; }

    Meter inputMeter;
    Meter outputMeter;

private:
    void processChunk (float* left, float* right, int n, const Settings& settings) noexcept;
    void applyClipCharacter (int mode) noexcept;
    void startFirstBlock (const Settings& settings) noexcept;
    void writeDry (const float* left, const float* right, int n) noexcept;
    void measureInputLoudness (const float* left, const float* right, int n) noexcept;
    void applyInputGain (float* left, float* right, int n) noexcept;
    float removeDc (float* const* up, int count) noexcept;
    void runPatch (float target, int count) noexcept;
    void processPatchSlice (int start, int count) noexcept;
    void sendAmount (float value) noexcept;
    float shapeOutput (float* const* up, int n, bool autoGain) noexcept;
    void clearTinyStates() noexcept;
    void crossfadeBypass (float* left, float* right, int n) noexcept;

    double sampleRate = 48000.0;
    int maxBlock = 512;
    int osIndex = 3;
    int osFactor = 8;
    int latency = 0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    Loom::CoreObject core;
    Loom::ParameterIndex amountParamIndex = 0;
    bool patchReady = false;
    float lastSentAmount = -1.0f;
    float smoothedAmount = 0.0f;
    std::array<kesh::DcBlocker, 2> dcBlockers;
    Smoother inGainSmoother;
    Smoother outGainSmoother;
    Smoother wetSmoother;
    Smoother gainMatchSmoother;
    std::array<KWeighting, 2> kIn;
    std::array<KWeighting, 2> kOut;
    Envelope envIn;
    Envelope envOut;
    std::array<kesh::ClipShaper, 2> shapers;
    std::array<kesh::ClipShaper, 2> prevShapers;
    Smoother clipMixSmoother;
    int lastClipMode = -1;
    int fadeRemaining = 0;
    int fadeLength = 1;
    juce::AudioBuffer<float> dryRing;
    int dryWritePos = 0;
    std::array<std::vector<double>, 2> patchIn;
    std::array<std::vector<double>, 2> patchOut;
    std::vector<float> inLoudness;
    int gainMatchCounter = 0;
    std::array<float, 2> inputMs {};
    std::array<float, 2> outputMs {};
    bool firstBlock = true;
    bool clipOn = false;
    bool prepared = false;
};
