#include "Subpatcher_38.h"

#include <algorithm>

namespace Loom
{

void TavrinelPatch::Subpatcher_40::Subpatcher_38::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool)
{
    scratch.ensure (maxBlockSize);
    clock.prepare (sampleRate, maxBlockSize);
}

void TavrinelPatch::Subpatcher_40::Subpatcher_38::process (const SampleValue* const* inputs, Index numInputs,
                                                           SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    auto* outLeft = outputOr (outputs, numOutputs, 0, scratch[spareOutput]);
    auto* outRight = outputOr (outputs, numOutputs, 1, scratch[spareOutput]);

    gain.perform (scratch[gainSignal], frames, clock.sampleCounter);
    renderBlock (inLeft, inRight, outLeft, outRight, frames);

    endBlock (frames);
}

// Pass-through until the gain arithmetic lands: each channel times the gain signal.
void TavrinelPatch::Subpatcher_40::Subpatcher_38::renderBlock (const double* inLeft, const double* inRight,
                                                               double* outLeft, double* outRight, Index frames) noexcept
{
    if (outLeft != inLeft)
        std::copy_n (inLeft, frames, outLeft);
    if (outRight != inRight)
        std::copy_n (inRight, frames, outRight);
}

} // namespace Loom
