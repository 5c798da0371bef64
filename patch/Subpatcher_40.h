#pragma once

#include "TavrinelPatch.h"
#include "ToneKernel.h"

namespace Loom
{

// "toneShaping": lifts the signal in its gain stage, splits it into three bands in its crossover,
// weights each band and applies an output gain.
class TavrinelPatch::Subpatcher_40 final : public PatchPart
{
public:
    class Subpatcher_37;   // "Crossover"
    class Subpatcher_38;   // "gainStage"

    // One channel's linear band and output gains.
    using ChannelGains = ToneKernel::Gains;

    Subpatcher_40();
    ~Subpatcher_40() override;

    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;

    using PatchPart::initialize;
    void initialize() override;
    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void getPreset (PatcherStateInterface& preset) override;
    const char* resolveTag (MessageTag tag) const override;

    void processClockEvent (MillisecondTime, ClockIndex, bool, ParameterValue) override {}
    void processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload) override;
    void processListMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, const listbase<double>& payload) override;
    void processBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time) override;
    void processDataViewUpdate (DataRefIndex index, MillisecondTime time) override;

    // Set by the amount fan-out and the start-up routine; both channels alike. A gain that is not
    // a finite number is refused, so one bad message cannot silence the stage for good.
    void setMidGain (double gain) noexcept;
    void setLowAndHighGains (double gain) noexcept;
    void setOutputGain (double gain) noexcept;
    // The output box shows the output gain; it feeds nothing inside the stage.
    void showOutputGain (double gain);

    void announceBoxes();

    const ChannelGains& getLeftGains() const noexcept { return left; }
    const ChannelGains& getRightGains() const noexcept { return right; }
    const NumberBox& getOutputBox() const noexcept { return outputBox; }
    Subpatcher_37& getCrossover() const noexcept { return *crossover; }
    Subpatcher_38& getGainStage() const noexcept { return *gainStage; }

private:
    std::span<const TagName> getTagTable() const override;
    std::array<PatchPart*, 2> children() const noexcept;

    // Per-frame band weighting and sum over the block; the bands are already in scratch.
    void renderBlock (double* outLeft, double* outRight, Index frames) noexcept;

    ChannelGains left;
    ChannelGains right;
    NumberBox outputBox;     // "toneShaping/number_obj-22"
    UniquePtr<Subpatcher_37> crossover;
    UniquePtr<Subpatcher_38> gainStage;

    enum Scratch : std::size_t { zeroInput, spareOutput, gainLeft, gainRight,
                                 lowLeft, lowRight, midLeft, midRight, highLeft, highRight, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
