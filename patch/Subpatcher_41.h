#pragma once

#include "OverdriveKernel.h"
#include "TavrinelPatch.h"

namespace Loom
{

// "Tavrinel_Pl_SoftClippingOverdrive": a memoryless soft-clipping curve with a post gain,
// blended with the unprocessed signal.
class TavrinelPatch::Subpatcher_41 final : public PatchPart
{
public:
    static constexpr double exponentLimit = 10.0;

    // One channel's settings, as the per-frame arithmetic needs them.
    using ChannelSettings = OverdriveKernel::Settings;

    Subpatcher_41() = default;

    using PatchPart::initialize;
    void initialize() override;
    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void processClockEvent (MillisecondTime, ClockIndex, bool, ParameterValue) override {}
    void processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload) override;

    // A setting that is not a finite number, or a gain that would not be one, is refused (the
    // boxes still show what came in), so one bad message cannot spoil every later frame.

    // The dry box: 0..100 becomes the dry gains 0..1.
    void numberobj_04_value_set (double value);
    // The wet amount q (0..80 from the fan-out): wet gains q/100, dry box 100 - q.
    void setWetInput (double q);
    // The post-gain control n (from the top level's dial): post gain 4 - 0.1 n dB, exponent 10.
    void setPostGainControl (double n);

    void announceBoxes();

    const ChannelSettings& getLeft() const noexcept { return left; }
    const ChannelSettings& getRight() const noexcept { return right; }
    const NumberBox& getDryBox() const noexcept { return dryBox; }
    const NumberBox& getWetBox() const noexcept { return wetBox; }
    const NumberBox& getExponentBox() const noexcept { return exponentBox; }
    const NumberBox& getPostGainBox() const noexcept { return postGainBox; }

private:
    std::span<const TagName> getTagTable() const override;
    void setExponentBox (double value);

    ChannelSettings left;
    ChannelSettings right;
    NumberBox dryBox;                               // ".../number_obj-35"
    double complementInput = 0.0;
    double complementOutput = 0.0;
    NumberBox wetBox;                               // ".../number_obj-7"
    NumberBox exponentBox { exponentLimit, 6 };     // ".../number_obj-13"
    NumberBox postGainBox;                          // ".../number_obj-9"
    double lastPostGainDb = 0.0;
    double lastPostGain = 0.0;

    enum Scratch : std::size_t { zeroInput, spareOutput, work1, work2, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
