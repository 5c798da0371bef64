#include "Subpatcher_37.h"

namespace Loom
{

void TavrinelPatch::Subpatcher_40::Subpatcher_37::initialize()
{
    lowSplit = Ramp (180.0);
    highSplit = Ramp (6000.0);
    filters = {};
}

void TavrinelPatch::Subpatcher_40::Subpatcher_37::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    scratch.ensure (maxBlockSize);
    const bool changed = clock.prepare (sampleRate, maxBlockSize);

    for (auto& filter : filters)
        if (changed || force || ! filter.everReset)
            filter.reset();
}

void TavrinelPatch::Subpatcher_40::Subpatcher_37::process (const SampleValue* const* inputs, Index numInputs,
                                                           SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    double* out[6];
    for (Index channel = 0; channel < 6; ++channel)
        out[channel] = outputOr (outputs, numOutputs, channel, scratch[spareOutput]);

    lowSplit.perform (scratch[lowFrequency], frames, clock.sampleCounter);
    highSplit.perform (scratch[highFrequency], frames, clock.sampleCounter);
    renderSplits ({ inLeft, inRight }, out, frames);

    endBlock (frames);
}

// Both channels and both splits in one loop: the four filters' feedback chains overlap in the
// processor, and each filter does exactly the arithmetic it would do alone. Every output of a frame
// is written after its inputs are read, so the block may run in place.
void TavrinelPatch::Subpatcher_40::Subpatcher_37::renderSplits (std::array<const double*, 2> input, double* const* out,
                                                                Index frames) noexcept
{
    const auto* lowFrequencies = scratch[lowFrequency];
    const auto* highFrequencies = scratch[highFrequency];
    const double rate = clock.sampleRate;
    auto& [lowLeft, lowRight, highLeft, highRight] = filters;

    for (Index i = 0; i < frames; ++i)
    {
        const double fLow = lowFrequencies[i];
        const double fHigh = highFrequencies[i];
        const auto lowSplitLeft = lowLeft.step (input[0][i], fLow, rate);
        const auto lowSplitRight = lowRight.step (input[1][i], fLow, rate);
        const auto highSplitLeft = highLeft.step (lowSplitLeft.negatedHigh, fHigh, rate);
        const auto highSplitRight = highRight.step (lowSplitRight.negatedHigh, fHigh, rate);
        out[0][i] = lowSplitLeft.low;
        out[1][i] = lowSplitRight.low;
        out[2][i] = highSplitLeft.low;
        out[3][i] = highSplitRight.low;
        out[4][i] = highSplitLeft.negatedHigh;
        out[5][i] = highSplitRight.negatedHigh;
    }
}

} // namespace Loom
