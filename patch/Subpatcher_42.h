#pragma once

#include "TavrinelPatch.h"

namespace Loom
{

// "fill-the-buffer": carries no audio; holds the constants of the equal-power table fill and
// keeps a clock for it.
class TavrinelPatch::Subpatcher_42 final : public PatchPart
{
public:
    // One step of the fill: the frame it writes and the value.
    struct FillStep
    {
        double frame;
        double value;
    };

    Subpatcher_42() = default;

    Index getNumInputChannels() const override { return 0; }
    Index getNumOutputChannels() const override { return 0; }

    using PatchPart::initialize;
    void initialize() override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    Index getFillCount() const noexcept { return fillCount; }

    // Step i: sqrt (0.003906 t) with t rising to 256 and falling back towards 512.
    FillStep fillStep (Index i) const noexcept;

private:
    Index fillCount = 0;
    double counterOffset = 0.0;
    double subtrahend = 0.0;
    double splitLow = 0.0;
    double splitHigh = 0.0;
    double reflectionPoint = 0.0;
    double factor = 0.0;
};

} // namespace Loom
