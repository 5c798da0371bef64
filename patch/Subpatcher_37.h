#pragma once

#include "CrossoverKernel.h"
#include "Ramp.h"
#include "Subpatcher_40.h"

#include <array>

namespace Loom
{

// "Crossover": splits each channel into low, mid and high bands with third-order crossover
// filters at 180 Hz and 6 kHz. Outputs: low left, low right, mid left, mid right, high left, high right.
class TavrinelPatch::Subpatcher_40::Subpatcher_37 final : public PatchPart
{
public:
    using Filter = CrossoverKernel;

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
    // Per-frame filtering of both splits over the block; the frequency signals are already in scratch.
    void renderSplits (std::array<const double*, 2> input, double* const* out, Index frames) noexcept;

    Ramp lowSplit { 180.0 };
    Ramp highSplit { 6000.0 };
    std::array<Filter, 4> filters {};   // A and B at the low split, C and D at the high split

    enum Scratch : std::size_t { lowFrequency, highFrequency, zeroInput, spareOutput, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
