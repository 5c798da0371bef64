/*
 * Shapes tone in two child stages and a final weighting. initialize creates the gain stage and the
 * crossover and numbers their parameters. process passes each block through the gain stage into
 * two scratch signals, then through the crossover into six band signals, then weights and sums the
 * bands per channel into the outputs. The band and output gains live here and change only through
 * the finite-checked setters. Each message reaches this part's own box handling first, then both
 * children.
 */
#include "Subpatcher_40.h"

#include "Subpatcher_37.h"
#include "Subpatcher_38.h"

#include <loom/PatcherStateInterface.h>

#include <cmath>

namespace Loom
{

namespace
{
    constexpr TagName toneTags[] = {
        { PatchTags::setup, "setup" },
        { PatchTags::valin, "valin" },
        { PatchTags::format, "format" },
        { PatchTags::valout, "valout" },
        { PatchObjects::toneNumber22, "toneShaping/number_obj-22" },
    };

    constexpr const char* childNames[] = { "Crossover", "gainStage" };
}

TavrinelPatch::Subpatcher_40::Subpatcher_40() = default;

// Releases the crossover before the gain stage, whatever order the members are declared in.
TavrinelPatch::Subpatcher_40::~Subpatcher_40()
{
    crossover.reset();
    gainStage.reset();
}

std::span<const TagName> TavrinelPatch::Subpatcher_40::getTagTable() const
{
    return toneTags;
}

std::array<PatchPart*, 2> TavrinelPatch::Subpatcher_40::children() const noexcept
{
    return { crossover.get(), gainStage.get() };
}

void TavrinelPatch::Subpatcher_40::setParameterValue (ParameterIndex, ParameterValue, MillisecondTime time)
{
    // Neither child has parameters, so no index finds an owner.
    enterClock (time);
}

// The gains and the output box go back to their defaults before the children are rebuilt; any
// previous children are destroyed by the reset.
void TavrinelPatch::Subpatcher_40::initialize()
{
    left = {};
    right = {};
    outputBox = {};

    crossover.reset (new Subpatcher_37());
    crossover->attachTo (this);
    crossover->initialize();
    crossover->setParameterOffset (0);

    gainStage.reset (new Subpatcher_38());
    gainStage->attachTo (this);
    gainStage->initialize();
    // The gain stage's parameters are numbered after the crossover's, which start at offset 0, so
    // the crossover must be initialized first.
    gainStage->setParameterOffset (crossover->getNumParameters());
}

void TavrinelPatch::Subpatcher_40::announceBoxes()
{
    announceBox (outputBox, PatchObjects::toneNumber22);
}

// Scratch must hold maxBlockSize frames before process writes the gain and band signals into it;
// each child is prepared with the same arguments.
void TavrinelPatch::Subpatcher_40::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    scratch.ensure (maxBlockSize);
    clock.prepare (sampleRate, maxBlockSize);

    for (auto* child : children())
        child->prepareToProcess (sampleRate, maxBlockSize, force);
}

void TavrinelPatch::Subpatcher_40::setMidGain (double gain) noexcept
{
    if (! std::isfinite (gain))
        return;
    left.mid = gain;
    right.mid = gain;
}

void TavrinelPatch::Subpatcher_40::setLowAndHighGains (double gain) noexcept
{
    if (! std::isfinite (gain))
        return;
    left.low = gain;
    right.low = gain;
    left.high = gain;
    right.high = gain;
}

void TavrinelPatch::Subpatcher_40::setOutputGain (double gain) noexcept
{
    if (! std::isfinite (gain))
        return;
    left.output = gain;
    right.output = gain;
}

void TavrinelPatch::Subpatcher_40::showOutputGain (double gain)
{
    showInBox (outputBox, PatchObjects::toneNumber22, gain);
}

// Saves each child under "__sps" and its name; childNames lists the names in the same order as
// children(). This part's own gains are not written.
void TavrinelPatch::Subpatcher_40::getPreset (PatcherStateInterface& preset)
{
    const auto parts = children();
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i]->getPreset (preset.getSubState ("__sps").getSubState (childNames[i]));
}

// Own tags come first; otherwise the first child whose text is non-empty wins, and an unknown tag
// yields the empty string.
const char* TavrinelPatch::Subpatcher_40::resolveTag (MessageTag tag) const
{
    if (const auto* own = findTagName (toneTags, tag))
        return own;

    for (const auto* child : children())
        if (const auto* text = child->resolveTag (tag); hasText (text))
            return text;

    return "";
}

void TavrinelPatch::Subpatcher_40::processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload)
{
    enterClock (time);

    // Only the output box is handled here; the message then goes to both children whatever its
    // object.
    if (objectId == PatchObjects::toneNumber22)
    {
        if (tag == PatchTags::valin)
            showOutputGain (payload);
        else if (tag == PatchTags::format)
            outputBox.setFormat (payload);
    }

    for (auto* child : children())
        child->processNumMessage (tag, objectId, time, payload);
}

void TavrinelPatch::Subpatcher_40::processListMessage (MessageTag tag, ObjectId objectId, MillisecondTime time,
                                                       const listbase<double>& payload)
{
    enterClock (time);
    for (auto* child : children())
        child->processListMessage (tag, objectId, time, payload);
}

void TavrinelPatch::Subpatcher_40::processBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time)
{
    enterClock (time);
    for (auto* child : children())
        child->processBangMessage (tag, objectId, time);
}

// Only forwarded; unlike the other handlers, this one does not enter the clock.
void TavrinelPatch::Subpatcher_40::processDataViewUpdate (DataRefIndex index, MillisecondTime time)
{
    for (auto* child : children())
        child->processDataViewUpdate (index, time);
}

void TavrinelPatch::Subpatcher_40::process (const SampleValue* const* inputs, Index numInputs,
                                            SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    // A missing input reads the zero scratch signal and a missing output writes the spare one, so
    // both channels may end up sharing one buffer.
    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    auto* outLeft = outputOr (outputs, numOutputs, 0, scratch[spareOutput]);
    auto* outRight = outputOr (outputs, numOutputs, 1, scratch[spareOutput]);

    const double* gainIn[] = { inLeft, inRight };
    double* gainOut[] = { scratch[gainLeft], scratch[gainRight] };
    // The crossover's input is the gain stage's output, not the original input.
    gainStage->process (gainIn, 2, gainOut, 2, frames);

    const double* bandIn[] = { scratch[gainLeft], scratch[gainRight] };
    double* bands[] = { scratch[lowLeft], scratch[lowRight], scratch[midLeft],
                        scratch[midRight], scratch[highLeft], scratch[highRight] };
    // The six band signals are ordered low, mid, high, with left before right in each pair;
    // renderBlock reads them by the same scratch names.
    crossover->process (bandIn, 2, bands, 6, frames);

    renderBlock (outLeft, outRight, frames);

    endBlock (frames);
}

// Per channel ((low x low gain + high x high gain) + mid x mid gain) x output gain.
void TavrinelPatch::Subpatcher_40::renderBlock (double* outLeft, double* outRight, Index frames) noexcept
{
    // Each channel uses its own gains struct, though every setter keeps the two equal.
    ToneKernel::weightAndSumChannel (scratch[lowLeft], scratch[midLeft], scratch[highLeft], outLeft, frames, left);
    ToneKernel::weightAndSumChannel (scratch[lowRight], scratch[midRight], scratch[highRight], outRight, frames, right);
}

} // namespace Loom
