#pragma once

#include "Ramp.h"
#include "Subpatcher_40.h"

namespace Loom
{

// "gainStage": a fixed lift of +1.4 dB held on a ramp that never gets a target.
class TavrinelPatch::Subpatcher_40::Subpatcher_38 final : public PatchPart
{
public:
    static constexpr double startGain = 1.174898;

    Subpatcher_38() = default;

    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    const Ramp& getGainRamp() const noexcept { return gain; }

private:

    Ramp gain { startGain };

    enum Scratch : std::size_t { zeroInput, spareOutput, gainSignal, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
