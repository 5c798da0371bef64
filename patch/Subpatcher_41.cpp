/*
 * Applies a soft-clipping overdrive with a post gain, blended with the unprocessed signal, and
 * keeps four control boxes. Controls on 0..100 scales become per-channel settings, and setBoth
 * keeps both channels equal. setWetInput also drives the dry box with 100 - q, so the dry and wet
 * gains sum to 1. setPostGainControl also drives the exponent box, which limitExponent pins to 10.
 * process hands each block to OverdriveKernel with those settings.
 */
#include "Subpatcher_41.h"

#include <cmath>

namespace Loom
{

namespace
{
    constexpr TagName overdriveTags[] = {
        { PatchTags::setup, "setup" },
        { PatchTags::valin, "valin" },
        { PatchTags::format, "format" },
        { PatchTags::valout, "valout" },
        { PatchObjects::overdriveNumber7, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-7" },
        { PatchObjects::overdriveNumber9, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-9" },
        { PatchObjects::overdriveNumber13, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-13" },
        { PatchObjects::overdriveNumber35, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-35" },
    };

    // The exponent box's range is the single value 10; NaN lands there too.
    double limitExponent (double e) noexcept
    {
        // fmax lifts any value up to 10 and fmin brings it back down, so 4 and 36, the ends of the
        // post-gain control's exponent range, both give 10.
        return std::fmin (std::fmax (e, TavrinelPatch::Subpatcher_41::exponentLimit), TavrinelPatch::Subpatcher_41::exponentLimit);
    }

    void setBoth (double& leftGain, double& rightGain, double value) noexcept
    {
        // A non-finite value leaves both channels unchanged.
        if (! std::isfinite (value))
            return;
        leftGain = value;
        rightGain = value;
    }
}

std::span<const TagName> TavrinelPatch::Subpatcher_41::getTagTable() const
{
    return overdriveTags;
}

void TavrinelPatch::Subpatcher_41::initialize()
{
    left = {};
    right = {};
    dryBox = {};
    wetBox = {};
    exponentBox = { exponentLimit, 6 };
    postGainBox = {};
}

void TavrinelPatch::Subpatcher_41::announceBoxes()
{
    announceBox (dryBox, PatchObjects::overdriveNumber35);
    announceBox (wetBox, PatchObjects::overdriveNumber7);
    announceBox (exponentBox, PatchObjects::overdriveNumber13);
    announceBox (postGainBox, PatchObjects::overdriveNumber9);
}

void TavrinelPatch::Subpatcher_41::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool)
{
    scratch.ensure (maxBlockSize);
    clock.prepare (sampleRate, maxBlockSize);
}

void TavrinelPatch::Subpatcher_41::numberobj_04_value_set (double value)
{
    // The dry gains follow the value the box reports back, not the raw input: a shown 70 gives dry
    // gains of 0.7.
    const auto shown = showInBox (dryBox, PatchObjects::overdriveNumber35, value);
    if (std::isfinite (shown))
        setBoth (left.dry, right.dry, ControlMath::scaleByReciprocal (shown, 0.0, 100.0, 0.0, 1.0));
}

// Wet is set before the dry complement: q = 30 gives wet gains of 0.3, then the dry box receives
// 70 and the dry gains become 0.7.
void TavrinelPatch::Subpatcher_41::setWetInput (double q)
{
    if (std::isfinite (q))
        setBoth (left.wet, right.wet, ControlMath::scaleByReciprocal (q, 0.0, 100.0, 0.0, 1.0));
    showInBox (wetBox, PatchObjects::overdriveNumber7, q);
    complementInput = q;
    complementOutput = 100.0 - q;
    numberobj_04_value_set (complementOutput);
}

void TavrinelPatch::Subpatcher_41::setPostGainControl (double n)
{
    // Computed even when n is not finite; the finite check below keeps such a value out of the
    // settings. With n = 50 the post gain is 4 - 5 = -1 dB.
    lastPostGainDb = ControlMath::scaleByReciprocal (n, 0.0, 100.0, 4.0, -6.0);
    lastPostGain = ControlMath::decibelsToGain (lastPostGainDb);
    if (std::isfinite (n))
        setBoth (left.post, right.post, lastPostGain);
    showInBox (postGainBox, PatchObjects::overdriveNumber9, n);

    // n from 0 to 100 maps to 4 through 36, which limitExponent always turns into 10.
    setExponentBox (ControlMath::scaleByReciprocal (n, 0.0, 100.0, 4.0, 36.0));
}

void TavrinelPatch::Subpatcher_41::setExponentBox (double value)
{
    setBoth (left.exponent, right.exponent, showInBox (exponentBox, PatchObjects::overdriveNumber13, limitExponent (value)));
}

void TavrinelPatch::Subpatcher_41::processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload)
{
    enterClock (time);

    if (tag == PatchTags::valin)
    {
        // A valin on the wet or post-gain box only updates that box; the exponent and dry boxes
        // also change the settings.
        switch (objectId)
        {
            case PatchObjects::overdriveNumber7:  showInBox (wetBox, objectId, payload); break;
            case PatchObjects::overdriveNumber9:  showInBox (postGainBox, objectId, payload); break;
            case PatchObjects::overdriveNumber13: setExponentBox (payload); break;
            case PatchObjects::overdriveNumber35: numberobj_04_value_set (payload); break;
            default: break;
        }
    }
    else if (tag == PatchTags::format)
    {
        switch (objectId)
        {
            case PatchObjects::overdriveNumber7:  wetBox.setFormat (payload); break;
            case PatchObjects::overdriveNumber9:  postGainBox.setFormat (payload); break;
            case PatchObjects::overdriveNumber13: exponentBox.setFormat (payload); break;
            case PatchObjects::overdriveNumber35: dryBox.setFormat (payload); break;
            default: break;
        }
    }
}

void TavrinelPatch::Subpatcher_41::process (const SampleValue* const* inputs, Index numInputs,
                                            SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    // Missing inputs read the zero scratch signal; missing outputs write the spare one.
    const auto* inLeft = inputOr (inputs, numInputs, 0, scratch[zeroInput]);
    const auto* inRight = inputOr (inputs, numInputs, 1, scratch[zeroInput]);
    auto* outLeft = outputOr (outputs, numOutputs, 0, scratch[spareOutput]);
    auto* outRight = outputOr (outputs, numOutputs, 1, scratch[spareOutput]);

    OverdriveKernel::processStereo (inLeft, inRight, outLeft, outRight, frames, left, right);

    endBlock (frames);
}

} // namespace Loom
