/*
 * Records the block settings it is prepared with and writes silence to every non-null output
 * channel, ignoring the inputs.
 */
#include "NullPatcher.h"

#include <algorithm>

namespace Loom
{

void NullPatcher::prepareToProcess (SampleRate newSampleRate, Index newMaxBlockSize, bool)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;
}

void NullPatcher::process (const SampleValue* const*, Index,
                           SampleValue* const* outputs, Index numOutputs, Index frames)
{
    // A null output array or zero frames writes nothing.
    if (outputs == nullptr || frames == 0)
        return;

    for (Index channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            std::fill_n (outputs[channel], frames, 0.0);
}

} // namespace Loom
