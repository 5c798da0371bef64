#pragma once

#include "NumberBox.h"
#include "PatchClock.h"
#include "PatchTags.h"

#include <loom/EngineInterface.h>
#include <loom/PatcherInterfaceImpl.h>

#include <span>

namespace Loom
{

// What every nested part of the sound patch answers the runtime: no parameters, no data
// references, no presets of its own, two inputs and two outputs, a clock of its own, and a
// parent that made it. Each part overrides only what it does differently.
class PatchPart : public PatcherInterfaceImpl
{
public:
    PatchPart() = default;
    ~PatchPart() override = default;

    PatchPart (const PatchPart&) = delete;
    PatchPart& operator= (const PatchPart&) = delete;

    ParameterIndex getNumParameters() const override { return 0; }
    const char* getParameterName (ParameterIndex) const override { return "bogus"; }
    const char* getParameterId (ParameterIndex) const override { return "bogus"; }
    void getParameterInfo (ParameterIndex, ParameterInfo*) const override {}
    ParameterValue getParameterValue (ParameterIndex) override { return 0.0; }
    void setParameterValue (ParameterIndex, ParameterValue, MillisecondTime) override {}
    ParameterValue convertToNormalizedParameterValue (ParameterIndex, ParameterValue value) const override { return value; }
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex, ParameterValue value) const override { return value; }

    using PatcherInterfaceImpl::initialize;
    void initialize() override {}

    Index getNumMidiInputPorts() const override { return 0; }
    Index getNumMidiOutputPorts() const override { return 0; }
    Index getNumInputChannels() const override { return 2; }
    Index getNumOutputChannels() const override { return 2; }

    // Clock fields only; parts with scratch signals or resets add their own steps.
    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;

    void getState (PatcherStateInterface&) override {}
    void getPreset (PatcherStateInterface&) override {}

    DataRefIndex getNumDataRefs() const override { return 0; }
    DataRef* getDataRef (DataRefIndex) override { return nullptr; }
    Index getNumSignalInParameters() const override { return 0; }
    Index getNumSignalOutParameters() const override { return 0; }

    // From the part's own table; "" for a number it does not know.
    const char* resolveTag (MessageTag tag) const override;

    Index getMaxBlockSize() const override { return clock.maxBlockSize; }
    SampleRate getSampleRate() const override { return clock.sampleRate; }
    bool hasFixedVectorSize() const override { return false; }

    void sendParameter (ParameterIndex index, bool ignoreValue) override;

    virtual PatcherInterface* getPatcher() const { return parent; }

    void processMidiEvent (MillisecondTime, MidiPort, const std::uint8_t*, Index) override {}
    std::int64_t getProbingChannels (std::uint32_t) const override { return 0; }
    void processParameterEvent (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    void processParameterBangEvent (ParameterIndex index, MillisecondTime time) override;
    void processNormalizedParameterEvent (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time) override;
    void processClockEvent (MillisecondTime time, ClockIndex, bool, ParameterValue) override { enterClock (time); }
    void processOutletAtCurrentTime (EngineLink*, Index, ParameterValue) override {}
    void processOutletEvent (EngineLink* sender, Index index, ParameterValue value, MillisecondTime time) override;
    void processNumMessage (MessageTag, ObjectId, MillisecondTime, double) override {}
    void processListMessage (MessageTag, ObjectId, MillisecondTime, const listbase<double>&) override {}
    void processBangMessage (MessageTag, ObjectId, MillisecondTime) override {}
    void processDataViewUpdate (DataRefIndex, MillisecondTime) override {}

    // The parent's side: link, place among the parameters, and the clock rule before a direct call.
    void attachTo (PatcherInterface* parentPart) noexcept;
    void setParameterOffset (ParameterIndex offset) noexcept { parameterOffset = offset; }
    ParameterIndex getParameterOffset() const noexcept { return parameterOffset; }
    void enterClock (MillisecondTime time) noexcept;

    const PatchClock& getClock() const noexcept { return clock; }

protected:
    virtual std::span<const TagName> getTagTable() const { return {}; }

    // Block size := frames and the clock rule with the engine's current time.
    void beginBlock (Index frames) noexcept;
    void endBlock (Index frames) noexcept { clock.sampleCounter += static_cast<std::int64_t> (frames); }

    // Sets a box, sends its "valout" at the part's current time, and returns what it shows.
    double showInBox (NumberBox& box, ObjectId object, double value);
    // Sets a box's format and sends "setup" (1) from it.
    void announceBox (NumberBox& box, ObjectId object);
    void sendNumber (MessageTag tag, ObjectId object, double value);

    PatchClock clock;
    PatcherInterface* parent = nullptr;
    ParameterIndex parameterOffset = 0;
};

// The input or output a part reads or writes: the host's pointer when there is one, else the stand-in.
inline const double* inputOr (const SampleValue* const* inputs, Index count, Index channel, const double* standIn) noexcept
{
    return inputs != nullptr && channel < count && inputs[channel] != nullptr ? inputs[channel] : standIn;
}

inline double* outputOr (SampleValue* const* outputs, Index count, Index channel, double* standIn) noexcept
{
    return outputs != nullptr && channel < count && outputs[channel] != nullptr ? outputs[channel] : standIn;
}

} // namespace Loom
