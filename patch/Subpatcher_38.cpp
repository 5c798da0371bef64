/*
 * Applies a stereo gain. prepareToProcess makes the scratch buffers and updates the clock. process
 * uses the host's channels or falls back to scratch buffers, then applies either the ramp's
 * constant value or, while segments are pending, a per-frame gain signal rendered from the ramp.
 */
#include "Subpatcher_38.h"

#include "ToneKernel.h"

namespace Loom
{

void TavrinelPatch::Subpatcher_40::Subpatcher_38::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool)
{
    // The scratch buffers must cover maxBlockSize, because process may read or write them in place
    // of missing channels.
    scratch.ensure (maxBlockSize);
    clock.prepare (sampleRate, maxBlockSize);
}

void TavrinelPatch::Subpatcher_40::Subpatcher_38::process (const SampleValue* const* inputs, Index numInputs,
                                                           SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    // A missing input reads the silent zero buffer; both channels may share it.
    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    // A missing output writes into the spare buffer, and both may land in the same one.
    auto* outLeft = outputOr (outputs, numOutputs, 0, scratch[spareOutput]);
    auto* outRight = outputOr (outputs, numOutputs, 1, scratch[spareOutput]);

    // An idle ramp outputs its current value on every frame, so the block needs no gain signal.
    if (gain.getPendingSegments() == 0)
    {
        ToneKernel::applyGain (inLeft, inRight, gain.getCurrentValue(), outLeft, outRight, frames);
    }
    else
    {
        // The ramp uses the counter from before endBlock, so segment ends line up with this
        // block's frames.
        gain.perform (scratch[gainSignal], frames, clock.sampleCounter);
        ToneKernel::applyGainSignal (inLeft, inRight, scratch[gainSignal], outLeft, outRight, frames);
    }

    endBlock (frames);
}

} // namespace Loom
