#include "Subpatcher_39.h"

#include <algorithm>

namespace Loom
{

namespace
{
    constexpr TagName widthTags[] = {
        { PatchTags::setup, "setup" },
        { PatchTags::valin, "valin" },
        { PatchTags::format, "format" },
        { PatchTags::valout, "valout" },
        { PatchObjects::msNumber13, "ms/number_obj-13" },
        { PatchObjects::msNumber21, "ms/number_obj-21" },
    };
}

std::span<const TagName> TavrinelPatch::Subpatcher_39::getTagTable() const
{
    return widthTags;
}

DataRef* TavrinelPatch::Subpatcher_39::table() const
{
    return parent != nullptr ? parent->getDataRef (0) : nullptr;
}

void TavrinelPatch::Subpatcher_39::initialize()
{
    midReader.makeView (table());
    sideReader.makeView (table());
}

void TavrinelPatch::Subpatcher_39::allocateViews()
{
    midReader.view->allocateIfNeeded();
    sideReader.view->allocateIfNeeded();
}

void TavrinelPatch::Subpatcher_39::announceBoxes()
{
    announceBox (positionBox, PatchObjects::msNumber13);
    announceBox (rampTimeBox, PatchObjects::msNumber21);
}

void TavrinelPatch::Subpatcher_39::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    scratch.ensure (maxBlockSize);
    positionRamp.reserve (positionSegments);

    const bool changed = clock.prepare (sampleRate, maxBlockSize);
    for (auto* reader : { &midReader, &sideReader })
        if (changed || force || ! reader->setUp)
            reader->setUpFor (clock.sampleRate);
}

void TavrinelPatch::Subpatcher_39::numberobj_01_value_set (double position)
{
    const auto shown = showInBox (positionBox, PatchObjects::msNumber13, position);
    positionRamp.setTarget (ControlMath::scaleByReciprocal (shown, 0.0, 127.0, 0.0, 0.5), clock);
}

void TavrinelPatch::Subpatcher_39::setRampTimeBox (double milliseconds)
{
    positionRamp.setRampTime (showInBox (rampTimeBox, PatchObjects::msNumber21, milliseconds));
}

void TavrinelPatch::Subpatcher_39::processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload)
{
    enterClock (time);

    if (tag == PatchTags::valin)
    {
        if (objectId == PatchObjects::msNumber21)
            setRampTimeBox (payload);
        else if (objectId == PatchObjects::msNumber13)
            numberobj_01_value_set (payload);
    }
    else if (tag == PatchTags::format)
    {
        if (objectId == PatchObjects::msNumber13)
            positionBox.setFormat (payload);
        else if (objectId == PatchObjects::msNumber21)
            rampTimeBox.setFormat (payload);
    }
}

void TavrinelPatch::Subpatcher_39::processDataViewUpdate (DataRefIndex index, MillisecondTime time)
{
    enterClock (time);
    if (index != 0)
        return;

    midReader.rebuild (table());
    sideReader.rebuild (table());
}

void TavrinelPatch::Subpatcher_39::process (const SampleValue* const* inputs, Index numInputs,
                                            SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    auto* outLeft = outputOr (outputs, numOutputs, 0, scratch[spareOutput]);
    auto* outRight = outputOr (outputs, numOutputs, 1, scratch[spareOutput]);

    positionRamp.perform (scratch[positionSignal], frames, clock.sampleCounter);
    renderBlock (inLeft, inRight, outLeft, outRight, frames);

    endBlock (frames);
}

// Pass-through until the width arithmetic lands: the difference and sum, the side and mid gains
// read from the table at the position (and half a table on), recombined and scaled.
void TavrinelPatch::Subpatcher_39::renderBlock (const double* inLeft, const double* inRight,
                                                double* outLeft, double* outRight, Index frames) noexcept
{
    if (outLeft != inLeft)
        std::copy_n (inLeft, frames, outLeft);
    if (outRight != inRight)
        std::copy_n (inRight, frames, outRight);
}

} // namespace Loom
