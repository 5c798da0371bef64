/*
 * Processes a stereo signal through a compiled patch run at an oversampled rate, surrounded by
 * input gain, DC removal, optional loudness matching, output gain, a clipper with three characters
 * and a bypass crossfade, and publishes level meters as relaxed atomics for the editor. prepare
 * sizes every buffer, filter and smoother for the rate, block size and oversampling factor, and
 * process does nothing until prepare has finished. process splits the host block into chunks no
 * longer than the prepared block and passes each one to processChunk, which runs the stages in a
 * fixed order through the shared buffers patchIn, patchOut, inLoudness and the dry ring.
 * Smoothers, envelopes and filters keep their state from one chunk to the next, each at the base
 * or the oversampled rate according to where it runs.
 */
#include "plugin/TavrinelEngine.h"

#include "patch/TavrinelPatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

static_assert (std::atomic<float>::is_always_lock_free, "the editor reads the meters without locking");
// A meter record holds only its five atomic floats (two RMS, two peak and one true peak), with no
// padding between them.
static_assert (sizeof (TavrinelEngine::Meter) == 5 * sizeof (float), "a meter record is five 32-bit floats");

namespace
{
// Every level reading stops at this floor, silence included.
constexpr float floorDb = -120.0f;
constexpr double tinyState = 1.0e-30;

// BS.1770 K-weighting at any rate.
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfDb = 3.999843853973347;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

// The gain-match correction stays within about -3..+3 dB of the static gain.
constexpr float correctionMin = 0.7079f;
constexpr float correctionMax = 1.4125f;

float levelDb (float linear) noexcept
{
    // Zero and negative values read as the floor: 0.5 gives about -6.02 dB and 0 gives -120.
    return linear > 0.0f ? std::max (20.0f * std::log10 (linear), floorDb) : floorDb;
}

void snapToZero (double& state) noexcept
{
    // Flushing near-zero feedback state keeps it out of the denormal range, where arithmetic is
    // slow on most processors.
    if (std::abs (state) < tinyState)
        state = 0.0;
}
} // namespace

//==============================================================================
void TavrinelEngine::Smoother::prepare (double sampleRate, double seconds, float value) noexcept
{
    rate = sampleRate;
    // This is a one-pole coefficient for a time constant in seconds: at 48 kHz and 25 ms it is
    // exp(-1/1200), about 0.99917.
    coeff = (float) std::exp (-1.0 / (sampleRate * seconds));
    // current and target start equal, so nothing glides until a new target arrives.
    current = target = value;
}

void TavrinelEngine::KWeighting::prepare (double rate)
{
    shelf = kesh::Biquad::highShelf (rate, kShelfHz, kShelfQ, kShelfDb);
    // The high-pass corner is kept below 0.49 of the rate, a limit that only matters at rates far
    // below audio rates.
    highPass = kesh::Biquad::highPass (rate, std::min (0.49 * rate, kHighPassHz), kHighPassQ);
}

void TavrinelEngine::Envelope::prepare (double sampleRate, double seconds) noexcept
{
    level = 0.0;
    // Attack and release share one coefficient, so the envelope rises and falls with the same time
    // constant.
    attack = release = (float) std::exp (-1.0 / (seconds * sampleRate));
}

//==============================================================================
TavrinelEngine::TavrinelEngine()
    : core (Loom::UniquePtr<Loom::PatcherInterface> (new Loom::TavrinelPatch()))
{
}

TavrinelEngine::~TavrinelEngine() = default;

void TavrinelEngine::prepare (double newSampleRate, int newMaxBlock, int newOsIndex)
{
    // process returns without touching the audio until the last line of this method sets the flag
    // again.
    prepared = false;

    sampleRate = newSampleRate;
    maxBlock = std::max (newMaxBlock, 16);
    // osIndex 0..4 gives factors 1, 2, 4, 8 and 16, and it is also the number of two-times stages
    // in the oversampler.
    osIndex = std::clamp (newOsIndex, 0, 4);
    osFactor = 1 << osIndex;

    if (osIndex == 0)
    {
        oversampler.reset();
        latency = 0;
    }
    else
    {
        // JUCE's FIR chain at maximum quality: the first stage 0.05/0.06 wide at -90/-75 dB, each later
        // stage 0.10/0.12 wide and 10 dB deeper; integer latency so the dry path can be aligned exactly.
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) osIndex, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        oversampler->initProcessing ((size_t) maxBlock);
        oversampler->reset();
        // The latency is rounded to whole samples so the dry ring can be read exactly that many
        // samples behind.
        latency = juce::roundToInt (oversampler->getLatencyInSamples());
    }

    const double fsOS = sampleRate * osFactor;
    const int maxOversampled = maxBlock * osFactor;

    // A patch that cannot be prepared is left out of the chain (silence) rather than run unprepared.
    try
    {
        // The patch runs at the oversampled rate and block size, because it sees the upsampled
        // signal.
        core.prepareToProcess (fsOS, (Loom::Index) maxOversampled, true);
        amountParamIndex = core.findParameterIndex ("tavrinel");
        patchReady = true;
    }
    catch (...)
    {
        patchReady = false;
    }
    // A negative last value forces the amount to be sent, without a glide, on the first chunk.
    lastSentAmount = -1.0f;

    for (auto* buffers : { &patchIn, &patchOut })
        for (auto& channel : *buffers)
            channel.assign ((size_t) maxOversampled, 0.0);

    // One silent frame here lets the patch run its start-up work (which builds its table views on the
    // heap) on this thread instead of in the first audio block.
    processPatchSlice (0, 1);
    // Input loudness is stored per base-rate sample, one value for each sample of a chunk.
    inLoudness.assign ((size_t) maxBlock, 0.0f);
    gainMatchCounter = 0;

    for (auto& blocker : dcBlockers)
        blocker = kesh::DcBlocker::withCorner (5.0, fsOS);
    // Input gain, the wet mix and the input weighting run at the base rate where they are applied;
    // output gain, clip mix, gain match, the output weighting and the DC blockers run at the
    // oversampled rate.
    inGainSmoother.prepare (sampleRate, 0.025, 1.0f);
    outGainSmoother.prepare (fsOS, 0.025, 1.0f);
    clipMixSmoother.prepare (fsOS, 0.020, 0.0f);
    for (auto* group : { &shapers, &prevShapers })
        for (auto& shaper : *group)
            shaper.prepare (fsOS);
    lastClipMode = -1;
    fadeRemaining = 0;
    // The crossfade between clipper characters lasts 20 ms at the oversampled rate, and at least
    // one sample: at 48 kHz with 8x that is 7680 samples.
    fadeLength = std::max (1, (int) (fsOS * 0.02));
    wetSmoother.prepare (sampleRate, 0.020, 1.0f);
    gainMatchSmoother.prepare (fsOS, 0.400, 1.0f);
    for (auto& k : kIn)
        k.prepare (sampleRate);
    for (auto& k : kOut)
        k.prepare (fsOS);
    envIn.prepare (sampleRate, 3.0);
    envOut.prepare (fsOS, 3.0);

    // The ring is one sample longer than a full block plus the latency, so the oldest sample read
    // (latency samples behind) is never overwritten by the block just written.
    dryRing.setSize (2, maxBlock + latency + 1);
    dryRing.clear();
    dryWritePos = 0;

    firstBlock = true;
    prepared = true;
}

//==============================================================================
float TavrinelEngine::staticGainDb (float amount) noexcept
{
    static constexpr float table[] { 1.69f, 2.12f, 2.54f, 2.94f, 3.33f, 3.70f, 4.06f, 4.42f, 4.75f, 5.08f, 5.40f };

    // The amount is clamped to 0..100, and NaN reads as 0.
    const float a = amount > 0.0f ? std::min (amount, 100.0f) : 0.0f;
    const float p = a / 10.0f;
    // Capping the index at 9 lets an amount of 100 interpolate to the last entry without reading
    // past the table.
    const int i = std::min ((int) p, 9);
    // Entries are 10 units of amount apart and interpolated linearly: an amount of 25 gives 2.54 +
    // 0.5 × (2.94 − 2.54) = 2.74 dB.
    return table[i] + (p - (float) i) * (table[i + 1] - table[i]);
}

float TavrinelEngine::staticGain (float amount) noexcept
{
    // The dB value is applied as a cut: 2.74 dB gives a factor of about 0.73.
    return (float) std::pow (10.0, -0.05 * staticGainDb (amount));
}

float TavrinelEngine::gainMatchCorrection (double inputLevel, double outputLevel, float staticGainValue) noexcept
{
    // Near-silent input or output leaves the correction at unity.
    if (! (inputLevel > 1.0e-6 && outputLevel > 1.0e-9))
        return 1.0f;

    const double s = staticGainValue;
    // Both levels are mean squares, so the square root of their ratio is an amplitude ratio, and
    // dividing by s² compares the input with the output after the static gain: with input 0.01,
    // output 0.04 and s 0.5, g is 1.
    const float g = (float) std::sqrt (inputLevel / (outputLevel * s * s));
    return std::isnan (g) ? 1.0f : std::clamp (g, correctionMin, correctionMax);
}

void TavrinelEngine::raiseTruePeak (Meter& record, float peak) noexcept
{
    const float d = levelDb (peak);
    // Only a higher reading is stored, so the value holds the highest true peak until it is reset.
    if (d > record.maxTruePeakDb.load (std::memory_order_relaxed))
        record.maxTruePeakDb.store (d, std::memory_order_relaxed);
}

void TavrinelEngine::meter (Meter& record, const float* left, const float* right, int numSamples, bool,
                            float& msL, float& msR) const noexcept
{
    // The mean square has a 300 ms time constant at the base rate, and msL and msR carry it from
    // one call to the next.
    const auto c = (float) std::exp (-1.0 / (0.3 * sampleRate));
    float peakL = 0.0f, peakR = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        // This equals ms = c·ms + (1 − c)·x².
        msL = (msL - l * l) * c + l * l;
        msR = (msR - r * r) * c + r * r;
        peakL = std::max (peakL, std::abs (l));
        peakR = std::max (peakR, std::abs (r));
    }

    if (msL < 1.0e-20f) msL = 0.0f;
    if (msR < 1.0e-20f) msR = 0.0f;

    record.rmsDbL.store (levelDb (std::sqrt (msL)), std::memory_order_relaxed);
    record.rmsDbR.store (levelDb (std::sqrt (msR)), std::memory_order_relaxed);
    record.peakDbL.store (levelDb (peakL), std::memory_order_relaxed);
    record.peakDbR.store (levelDb (peakR), std::memory_order_relaxed);
}

//==============================================================================
void TavrinelEngine::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    if (! prepared)
        return;

    // Chunks are never longer than maxBlock, the size every buffer was prepared for: 1000 samples
    // with a maxBlock of 512 run as 512 and then 488.
    for (int start = 0; start < numSamples; start += maxBlock)
        processChunk (left + start, right + start, std::min (maxBlock, numSamples - start), settings);
}

void TavrinelEngine::processChunk (float* left, float* right, int n, const Settings& settings) noexcept
{
    inGainSmoother.target = settings.inputGain;
    outGainSmoother.target = settings.outputGain;
    clipMixSmoother.target = settings.clip ? 1.0f : 0.0f;
    clipOn = settings.clip;
    wetSmoother.target = settings.bypass ? 0.0f : 1.0f;

    const int mode = std::clamp (settings.clipMode, 0, 2);
    if (mode != lastClipMode)
        applyClipCharacter (mode);

    const float softness = std::clamp (settings.softness, 0.0f, 1.0f);
    // The knee is set on both the current and the previous shapers, so both sides of a crossfade
    // use the same softness.
    for (auto* group : { &shapers, &prevShapers })
        for (auto& shaper : *group)
            shaper.knee = softness;

    if (firstBlock)
        startFirstBlock (settings);

    if (lastSentAmount < 0.0f)
    {
        smoothedAmount = settings.amount;
        sendAmount (smoothedAmount);
    }

    // The dry copy is taken before any gain, so bypass returns the input as it arrived.
    writeDry (left, right, n);

    // The input is measured before input gain while the output is measured on the patch's output,
    // so matching also cancels the input gain; output gain is applied after the match.
    if (settings.autoGain)
        measureInputLoudness (left, right, n);

    applyInputGain (left, right, n);
    meter (inputMeter, left, right, n, false, inputMs[0], inputMs[1]);

    float* base[2] { left, right };
    juce::dsp::AudioBlock<float> baseBlock (base, 2, (size_t) n);
    float* up[2] { left, right };
    int count = n;
    // Without oversampling the stages work in place on the host's buffers, with count equal to n.
    if (oversampler != nullptr)
    {
        auto upBlock = oversampler->processSamplesUp (baseBlock);
        up[0] = upBlock.getChannelPointer (0);
        up[1] = upBlock.getChannelPointer (1);
        count = (int) upBlock.getNumSamples();
    }

    // The input true peak is the peak of the upsampled input, taken while DC removal copies that
    // input into patchIn.
    raiseTruePeak (inputMeter, removeDc (up, count));
    runPatch (settings.amount, count);
    // shapeOutput reads patchOut and writes the shaped signal back over the upsampled buffer,
    // which downsampling then returns to left and right.
    raiseTruePeak (outputMeter, shapeOutput (up, n, settings.autoGain));
    clearTinyStates();

    if (oversampler != nullptr)
        oversampler->processSamplesDown (baseBlock);

    // With the clipper on, the base-rate output is also hard-limited to ±1 after downsampling.
    if (clipOn)
        for (auto* channel : base)
            juce::FloatVectorOperations::clip (channel, channel, -1.0f, 1.0f, n);

    crossfadeBypass (left, right, n);
    // The write position advances only after the crossfade, which reads the dry ring relative to
    // where this chunk was written.
    dryWritePos = (dryWritePos + n) % dryRing.getNumSamples();

    meter (outputMeter, left, right, n, true, outputMs[0], outputMs[1]);
}

void TavrinelEngine::applyClipCharacter (int mode) noexcept
{
    // The first character after a preparation applies at once; later changes crossfade from the old one.
    if (lastClipMode >= 0 && ! firstBlock)
    {
        // The old shapers are copied together with their state, so the outgoing character keeps
        // running through the fade.
        prevShapers = shapers;
        fadeRemaining = fadeLength;
    }

    for (auto& shaper : shapers)
        shaper.mode = mode;
    lastClipMode = mode;
}

void TavrinelEngine::startFirstBlock (const Settings& settings) noexcept
{
    // Nothing glides in after a preparation.
    for (auto* smoother : { &inGainSmoother, &outGainSmoother, &clipMixSmoother, &wetSmoother })
        smoother->current = smoother->target;

    const float gainMatch = settings.autoGain ? staticGain (settings.amount) : 1.0f;
    gainMatchSmoother.current = gainMatchSmoother.target = gainMatch;
    firstBlock = false;
}

void TavrinelEngine::writeDry (const float* left, const float* right, int n) noexcept
{
    const int length = dryRing.getNumSamples();
    // With a ring of 600, a write position of 500 and 256 samples, 100 samples go at the end and
    // 156 wrap to the start.
    const int first = std::min (n, length - dryWritePos);
    const float* sources[2] { left, right };

    for (int c = 0; c < 2; ++c)
    {
        dryRing.copyFrom (c, dryWritePos, sources[c], first);
        if (first < n)
            dryRing.copyFrom (c, 0, sources[c] + first, n - first);
    }
}

void TavrinelEngine::measureInputLoudness (const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double kL = kIn[0].process (left[i]);
        const double kR = kIn[1].process (right[i]);
        // The stored level is the square root of the mean of the two channels' squared K-weighted
        // samples.
        inLoudness[(size_t) i] = (float) std::sqrt (0.5 * (kL * kL + kR * kR));
    }
}

void TavrinelEngine::applyInputGain (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float g = inGainSmoother.step();
        left[i] *= g;
        right[i] *= g;
    }
}

float TavrinelEngine::removeDc (float* const* up, int count) noexcept
{
    auto& blockerL = dcBlockers[0];
    auto& blockerR = dcBlockers[1];
    double* outL = patchIn[0].data();
    double* outR = patchIn[1].data();
    const float* inL = up[0];
    const float* inR = up[1];
    float peak = 0.0f;

    // Both channels in one pass, so their two feedback chains run side by side.
    for (int j = 0; j < count; ++j)
    {
        peak = std::max (peak, std::max (std::abs (inL[j]), std::abs (inR[j])));
        outL[j] = blockerL.process (inL[j]);
        outR[j] = blockerR.process (inR[j]);
    }

    blockerL.snapToZero();
    blockerR.snapToZero();
    return peak;
}

void TavrinelEngine::runPatch (float target, int count) noexcept
{
    // A steady amount runs the whole block in one call.
    if (smoothedAmount == target)
    {
        processPatchSlice (0, count);
        return;
    }

    // A moving amount glides with a 50 ms time constant, one step and one parameter change per two
    // base-rate samples, each change taking effect at the start of its own slice.
    const int slice = 2 * osFactor;
    // At 48 kHz a is 1 − exp(−1/1200), about 0.00083, for each two-sample step.
    const auto a = (float) (1.0 - std::exp (-2.0 / (0.05 * sampleRate)));

    for (int j = 0; j < count; j += slice)
    {
        smoothedAmount += (target - smoothedAmount) * a;
        // Within 0.02 of the target the glide lands on the target itself, so it ends and later
        // blocks take the single-call path.
        if (std::abs (target - smoothedAmount) < 0.02f)
            smoothedAmount = target;
        if (smoothedAmount != lastSentAmount)
            sendAmount (smoothedAmount);
        processPatchSlice (j, std::min (slice, count - j));
    }
}

void TavrinelEngine::sendAmount (float value) noexcept
{
    lastSentAmount = value;
    // lastSentAmount is updated even without a patch, so the glide does not send the value again
    // on every slice.
    if (! patchReady)
        return;

    try
    {
        core.setParameterValue (amountParamIndex, (double) value, 0.0);
    }
    catch (...)
    {
        // The runtime reports faults as exceptions; none may leave the audio thread.
    }
}

void TavrinelEngine::processPatchSlice (int start, int count) noexcept
{
    const double* inputs[2] { patchIn[0].data() + start, patchIn[1].data() + start };
    double* outputs[2] { patchOut[0].data() + start, patchOut[1].data() + start };

    try
    {
        if (patchReady)
        {
            core.process (inputs, 2, outputs, 2, (Loom::Index) count);
            return;
        }
    }
    catch (...)
    {
        // The runtime reports faults as exceptions; none may leave the audio thread.
    }

    // A patch that is not ready, or that threw, leaves silence for this slice.
    std::fill_n (outputs[0], count, 0.0);
    std::fill_n (outputs[1], count, 0.0);
}

float TavrinelEngine::shapeOutput (float* const* up, int n, bool autoGain) noexcept
{
    const int factor = osFactor;
    // The gain-match target is updated once every 32 base-rate samples, counted at the oversampled
    // rate.
    const int updatePeriod = 32 * factor;
    const float s = autoGain ? staticGain (smoothedAmount) : 1.0f;
    // With matching off, the target goes back to unity and the count restarts, so matching
    // switched back on waits a full period before its first update.
    if (! autoGain)
    {
        gainMatchSmoother.target = 1.0f;
        gainMatchCounter = 0;
    }

    // Working copies for the loop: it stores floats and calls the shapers, either of which would make
    // the compiler reload every member state on every sample.
    auto gainMatch = gainMatchSmoother;
    auto outGain = outGainSmoother;
    auto clipMix = clipMixSmoother;
    auto inputEnvelope = envIn;
    auto outputEnvelope = envOut;
    std::array<KWeighting, 2> weighting = kOut;
    int counter = gainMatchCounter;
    int fade = fadeRemaining;

    const double* out[2] { patchOut[0].data(), patchOut[1].data() };
    float peak = 0.0f;
    // j runs over oversampled samples, factor of them for each base-rate sample i.
    int j = 0;

    for (int i = 0; i < n; ++i)
    {
        if (autoGain)
        {
            const double loudness = inLoudness[(size_t) i];
            // The input envelope steps once per base-rate sample and the output envelope once per
            // oversampled sample, each matching the rate it was prepared for.
            inputEnvelope.step (loudness * loudness);
        }

        for (int f = 0; f < factor; ++f, ++j)
        {
            if (autoGain)
            {
                const double kL = weighting[0].process (out[0][j]);
                const double kR = weighting[1].process (out[1][j]);
                const double loudness = std::sqrt (0.5 * (kL * kL + kR * kR));
                outputEnvelope.step (loudness * loudness);

                if (++counter >= updatePeriod)
                {
                    counter = 0;
                    // The target is the static gain times the correction, so the total gain
                    // follows the square root of input level over output level, within the clamp.
                    gainMatch.target = gainMatchCorrection (inputEnvelope.level, outputEnvelope.level, s) * s;
                }
            }

            const float matchGain = gainMatch.step();
            const float outputGain = outGain.step();
            const float mix = clipMix.step();

            double oldWeight = 0.0;
            // With the clipper fully off the shapers are not run, so any pending fade is dropped.
            if (mix <= 0.0f)
                fade = 0;
            else if (fade > 0)
                oldWeight = (double) fade-- / fadeLength;

            for (int c = 0; c < 2; ++c)
            {
                const float x = (float) out[c][j] * matchGain * outputGain;
                float y = x;

                if (mix > 0.0f)
                {
                    double shaped = shapers[(size_t) c].process (x);
                    if (oldWeight > 0.0)
                        shaped = (1.0 - oldWeight) * shaped + oldWeight * prevShapers[(size_t) c].process (x);
                    // The clip mix blends the unshaped and the shaped signal, gliding whenever the
                    // clipper is switched.
                    y = (1.0f - mix) * x + mix * (float) shaped;
                }

                up[c][j] = y;
                peak = std::max (peak, std::abs (y));
            }
        }
    }

    // The working copies are written back so their states carry over to the next chunk.
    gainMatchSmoother = gainMatch;
    outGainSmoother = outGain;
    clipMixSmoother = clipMix;
    envIn = inputEnvelope;
    envOut = outputEnvelope;
    kOut = weighting;
    gainMatchCounter = counter;
    fadeRemaining = fade;
    return peak;
}

void TavrinelEngine::clearTinyStates() noexcept
{
    for (auto* group : { &kIn, &kOut })
        for (auto& k : *group)
            k.snapToZero();
    snapToZero (envIn.level);
    snapToZero (envOut.level);
    for (auto* group : { &shapers, &prevShapers })
        for (auto& shaper : *group)
            shaper.snapToZero();
}

void TavrinelEngine::crossfadeBypass (float* left, float* right, int n) noexcept
{
    const int length = dryRing.getNumSamples();
    const float* dryL = dryRing.getReadPointer (0);
    const float* dryR = dryRing.getReadPointer (1);
    // The read position is latency samples behind the write position, wrapped for negative values:
    // with a ring of 600, a position of 10 and a latency of 30 it is 580.
    int k = ((dryWritePos - latency) % length + length) % length;

    for (int i = 0; i < n; ++i, k = k + 1 == length ? 0 : k + 1)
    {
        const float w = wetSmoother.step();
        // At full wet the processed sample is left as it is; otherwise it is blended with the dry
        // sample, delayed to line up with it.
        if (w < 1.0f)
        {
            left[i] = w * left[i] + (1.0f - w) * dryL[k];
            right[i] = w * right[i] + (1.0f - w) * dryR[k];
        }
    }
}
