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

    lowSplit.perform (scratch[frequency], frames, clock.sampleCounter);
    renderSplits (filters[0], filters[1], { inLeft, inRight }, { out[0], out[1] }, { scratch[upperLeft], scratch[upperRight] }, frames);

    highSplit.perform (scratch[frequency], frames, clock.sampleCounter);
    renderSplits (filters[2], filters[3], { scratch[upperLeft], scratch[upperRight] }, { out[2], out[3] }, { out[4], out[5] }, frames);

    endBlock (frames);
}

// Left and right in one loop: the two filters' feedback chains are independent, so the processor
// overlaps them, and each does exactly the arithmetic it would do alone. Every output is written
// after both inputs are read, so a split may run in place on its inputs.
void TavrinelPatch::Subpatcher_40::Subpatcher_37::renderSplits (Filter& left, Filter& right, Pair<const double*> input,
                                                                Pair<double*> lowOut, Pair<double*> negatedHighOut,
                                                                Index frames) noexcept
{
    const auto* splitFrequency = scratch[frequency];
    const double rate = clock.sampleRate;
    for (Index i = 0; i < frames; ++i)
    {
        const double f = splitFrequency[i];
        const auto outLeft = left.step (input[0][i], f, rate);
        const auto outRight = right.step (input[1][i], f, rate);
        lowOut[0][i] = outLeft.low;
        lowOut[1][i] = outRight.low;
        negatedHighOut[0][i] = outLeft.negatedHigh;
        negatedHighOut[1][i] = outRight.negatedHigh;
    }
}

} // namespace Loom
