/*
 * Implements a width stage driven by two number boxes and a shared table. Position arrives as
 * valin on msNumber13, is shown in its box, then scaled and sent to a ramp. msNumber21 sets the
 * ramp time used by later targets. Two table readers view the parent's data ref 0; initialize must
 * make the views before allocateViews dereferences them, and prepareToProcess sets the readers up
 * for the rate. Each block renders the position ramp into scratch, then renderBlock reads side and
 * mid gains from the table at that position and mixes the channels.
 */
#include "Subpatcher_39.h"

#include "WidthKernel.h"

#include <limits>


namespace Loom
{

namespace
{
    // Maps message tags and box ids back to text for resolveTag; any other number resolves to "".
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
    // Without a parent both readers get a null table.
    return parent != nullptr ? parent->getDataRef (0) : nullptr;
}

void TavrinelPatch::Subpatcher_39::initialize()
{
    midReader.makeView (table());
    sideReader.makeView (table());
}

void TavrinelPatch::Subpatcher_39::allocateViews()
{
    // Dereferences each view, so it relies on initialize having run.
    midReader.view->allocateIfNeeded();
    sideReader.view->allocateIfNeeded();
}

void TavrinelPatch::Subpatcher_39::announceBoxes()
{
    // These ids are the ones processNumMessage dispatches valin and format on.
    announceBox (positionBox, PatchObjects::msNumber13);
    announceBox (rampTimeBox, PatchObjects::msNumber21);
}

void TavrinelPatch::Subpatcher_39::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    scratch.ensure (maxBlockSize);
    // Reserving here lets setTarget during playback append segments without allocating.
    positionRamp.reserve (positionSegments);

    const bool changed = clock.prepare (sampleRate, maxBlockSize);
    // A reader is set up again when the rate or size changed, when the caller forces it, or when
    // it was never set up.
    for (auto* reader : { &midReader, &sideReader })
        if (changed || force || ! reader->setUp)
            reader->setUpFor (clock.sampleRate);
}

void TavrinelPatch::Subpatcher_39::numberobj_01_value_set (double position)
{
    // The box's shown value, not the raw payload, drives the ramp.
    const auto shown = showInBox (positionBox, PatchObjects::msNumber13, position);
    positionRamp.setTarget (ControlMath::scaleByReciprocal (shown, 0.0, 127.0, 0.0, 0.5), clock);
}

void TavrinelPatch::Subpatcher_39::setRampTimeBox (double milliseconds)
{
    // Only targets set after this use the new time; segments already pending keep theirs.
    positionRamp.setRampTime (showInBox (rampTimeBox, PatchObjects::msNumber21, milliseconds));
}

void TavrinelPatch::Subpatcher_39::processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload)
{
    // The clock is entered before dispatch, so a new target starts ramping at this message's
    // frame.
    enterClock (time);

    if (tag == PatchTags::valin)
    {
        // Any other tag or id is ignored.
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
    // Updates to other data refs only move the clock.
    if (index != 0)
        return;

    // Both readers re-attach to the current table after it changes.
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

    // The position signal must be in scratch before renderBlock reads it, and it uses this block's
    // counter from before endBlock.
    positionRamp.perform (scratch[positionSignal], frames, clock.sampleCounter);
    renderBlock (inLeft, inRight, outLeft, outRight, frames);

    endBlock (frames);
}

// The difference and sum, weighted by the side gain read at the position and the mid gain read
// half a table further on, recombined and scaled.
void TavrinelPatch::Subpatcher_39::renderBlock (const double* inLeft, const double* inRight,
                                                double* outLeft, double* outRight, Index frames) noexcept
{
    const auto side = TableSource::of (sideReader);
    const auto mid = TableSource::of (midReader);
    const auto* positions = scratch[positionSignal];

    // While the amount holds still every frame reads the same gains: the last reads are reused
    // whenever position and phases equal the ones they were read at.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // NaN never compares equal, so the first frame always reads the table.
    double readW = none, readSidePhase = none, readMidPhase = none;
    double sideGain = 0.0, midGain = 0.0;

    for (Index i = 0; i < frames; ++i)
    {
        const double w = WidthKernel::sanitisePosition (positions[i]);
        const double sidePhase = TableSource::advance (sideReader);
        const double midPhase = TableSource::advance (midReader);
        // Equality is exact, so any change in position or phase triggers a fresh read.
        if (! (w == readW && sidePhase == readSidePhase && midPhase == readMidPhase))
        {
            sideGain = side.at (sideReader, sidePhase, w);
            // The mid gain is read half a cycle past the side gain's position.
            midGain = mid.at (midReader, midPhase, w + halfCycleOffset);
            readW = w;
            readSidePhase = sidePhase;
            readMidPhase = midPhase;
        }

        const auto out = WidthKernel::mix (inLeft[i], inRight[i], sideGain, midGain, outputScaleLeft, outputScaleRight);
        outLeft[i] = out.left;
        outRight[i] = out.right;
    }
}

TavrinelPatch::Subpatcher_39::TableSource TavrinelPatch::Subpatcher_39::TableSource::of (const TableReader& reader) noexcept
{
    // A reader with no view yields a default source.
    if (! reader.view)
        return {};
    return { reader.view->getData(), reader.view->getChannels(), reader.view->getSize() };
}

// The reader's frequency input is 0, so its running phase stays where it is; its output is the
// table at the phase offset.
double TavrinelPatch::Subpatcher_39::TableSource::advance (TableReader& reader) noexcept
{
    const double phase = WidthKernel::wrapPhase (reader.runningPhase);
    reader.runningPhase = phase + reader.phaseStep * 0.0;
    return phase;
}

double TavrinelPatch::Subpatcher_39::TableSource::at (const TableReader& reader, double phase, double offset) const noexcept
{
    // The reader's lastIndex goes to readTable together with the position derived from phase and
    // offset.
    return WidthKernel::readTable (data, channels, frames, reader.lastIndex, WidthKernel::readPosition (phase, offset));
}

} // namespace Loom
