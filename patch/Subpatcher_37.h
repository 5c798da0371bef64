#pragma once

#include "Ramp.h"
#include "Subpatcher_40.h"

namespace Loom
{

// "Crossover": splits each channel into low, mid and high bands with third-order crossover
// filters at 180 Hz and 6 kHz. Outputs: low left, low right, mid left, mid right, high left, high right.
class TavrinelPatch::Subpatcher_40::Subpatcher_37 final : public PatchPart
{
public:
    // One crossover filter: a lowpass and a negated highpass over shared input history.
    struct Filter
    {
        bool recompute = false;
        double coefficientFrequency = 0.0;
        double p1 = 0.0, p2 = 0.0, p3 = 0.0;
        double gL = 0.0, gH = 0.0;
        double x1 = 0.0, x2 = 0.0, x3 = 0.0;
        double lowY1 = 0.0, lowY2 = 0.0, lowY3 = 0.0;
        double highY1 = 0.0, highY2 = 0.0, highY3 = 0.0;
        bool everReset = false;

        // Silent memories; the coefficients follow the rate from the next frame.
        void reset() noexcept;
    };

    Subpatcher_37() = default;

    Index getNumOutputChannels() const override { return 6; }

    using PatchPart::initialize;
    void initialize() override;
    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    const Ramp& getLowSplitRamp() const noexcept { return lowSplit; }
    const Ramp& getHighSplitRamp() const noexcept { return highSplit; }
    const Filter& getFilter (std::size_t index) const noexcept { return filters[index]; }

private:
    // Per-frame filtering of one split over the block; the frequency signal is already in scratch.
    void renderSplit (Filter& filter, const double* input, double* lowOut, double* highOut, Index frames) noexcept;

    Ramp lowSplit { 180.0 };
    Ramp highSplit { 6000.0 };
    std::array<Filter, 4> filters {};   // A and B at the low split, C and D at the high split

    enum Scratch : std::size_t { frequency, upperLeft, upperRight, zeroInput, spareOutput, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
