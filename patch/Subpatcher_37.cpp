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
    renderSplit (filters[0], inLeft, out[0], scratch[upperLeft], frames);
    renderSplit (filters[1], inRight, out[1], scratch[upperRight], frames);

    highSplit.perform (scratch[frequency], frames, clock.sampleCounter);
    renderSplit (filters[2], scratch[upperLeft], out[2], out[4], frames);
    renderSplit (filters[3], scratch[upperRight], out[3], out[5], frames);

    endBlock (frames);
}

// Both outputs are written after the input is read, so a split may run in place on its input.
void TavrinelPatch::Subpatcher_40::Subpatcher_37::renderSplit (Filter& filter, const double* input,
                                                               double* lowOut, double* negatedHighOut, Index frames) noexcept
{
    const auto* splitFrequency = scratch[frequency];
    const double rate = clock.sampleRate;
    for (Index i = 0; i < frames; ++i)
    {
        const auto out = filter.step (input[i], splitFrequency[i], rate);
        lowOut[i] = out.low;
        negatedHighOut[i] = out.negatedHigh;
    }
}

} // namespace Loom
