#include "Subpatcher_37.h"

#include <algorithm>

namespace Loom
{

void TavrinelPatch::Subpatcher_40::Subpatcher_37::Filter::reset() noexcept
{
    x1 = x2 = x3 = 0.0;
    lowY1 = lowY2 = lowY3 = 0.0;
    highY1 = highY2 = highY3 = 0.0;
    recompute = true;
    everReset = true;
}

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

// Placeholder until the filter arithmetic lands: everything goes to the lower output, so the
// input comes out whole on the low band and the mid and high bands stay silent.
void TavrinelPatch::Subpatcher_40::Subpatcher_37::renderSplit (Filter&, const double* input,
                                                               double* lowOut, double* highOut, Index frames) noexcept
{
    if (lowOut != input)
        std::copy_n (input, frames, lowOut);
    std::fill_n (highOut, frames, 0.0);
}

} // namespace Loom
