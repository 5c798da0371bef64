/*
 * Gives every patcher operation an empty answer so an engine can run without a real patcher. It
 * has no parameters, MIDI ports, input channels, data references or signal parameters, and every
 * event handler drops its input. Its only state is the sample rate and maximum block size that
 * prepareToProcess records; getSampleRate and getMaxBlockSize report them back, and both stay 0
 * until that call.
 */
#pragma once

#include "PatcherInterfaceImpl.h"

namespace Loom
{

// The patcher an engine holds while no real one is set: silence, no parameters, no ports.
class NullPatcher : public PatcherInterfaceImpl
{
public:
    NullPatcher() = default;

    ParameterIndex getNumParameters() const override { return 0; }
    const char* getParameterName (ParameterIndex) const override { return ""; }
    const char* getParameterId (ParameterIndex) const override { return ""; }
    void getParameterInfo (ParameterIndex, ParameterInfo*) const override {}
    // Every index reads as 0, since no index is valid here.
    ParameterValue getParameterValue (ParameterIndex) override { return 0.0; }
    void setParameterValue (ParameterIndex, ParameterValue, MillisecondTime) override {}
    ParameterValue convertToNormalizedParameterValue (ParameterIndex, ParameterValue) const override { return 0.0; }
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex, ParameterValue) const override { return 0.0; }
    // Returns the value unchanged, as there is no range to clamp it to.
    ParameterValue constrainParameterValue (ParameterIndex, ParameterValue value) const override { return value; }

    using PatcherInterfaceImpl::initialize;
    // The using declaration above keeps the base class's other initialize overloads visible; this
    // overload does nothing.
    void initialize() override {}

    Index getNumMidiInputPorts() const override { return 0; }
    Index getNumMidiOutputPorts() const override { return 0; }
    Index getNumInputChannels() const override { return 0; }
    // It reports two outputs but no inputs, and process zero-fills whatever output channels it is
    // handed.
    Index getNumOutputChannels() const override { return 2; }

    void prepareToProcess (SampleRate newSampleRate, Index newMaxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void getState (PatcherStateInterface&) override {}

    DataRefIndex getNumDataRefs() const override { return 0; }
    // Null for every index, as there are no data references.
    DataRef* getDataRef (DataRefIndex) override { return nullptr; }
    Index getNumSignalInParameters() const override { return 0; }
    Index getNumSignalOutParameters() const override { return 0; }
    const char* resolveTag (MessageTag) const override { return ""; }

    Index getMaxBlockSize() const override { return maxBlockSize; }
    SampleRate getSampleRate() const override { return sampleRate; }
    bool hasFixedVectorSize() const override { return false; }

    // Reports 0 whatever the argument.
    std::int64_t getProbingChannels (std::uint32_t) const override { return 0; }

    void processMidiEvent (MillisecondTime, MidiPort, const std::uint8_t*, Index) override {}
    void processClockEvent (MillisecondTime, ClockIndex, bool, ParameterValue) override {}
    void processNormalizedParameterEvent (ParameterIndex, ParameterValue, MillisecondTime) override {}
    void processParameterEvent (ParameterIndex, ParameterValue, MillisecondTime) override {}
    void processOutletEvent (EngineLink*, Index, ParameterValue, MillisecondTime) override {}
    void processOutletAtCurrentTime (EngineLink*, Index, ParameterValue) override {}
    void processDataViewUpdate (DataRefIndex, MillisecondTime) override {}
    void processNumMessage (MessageTag, ObjectId, MillisecondTime, double) override {}
    void processListMessage (MessageTag, ObjectId, MillisecondTime, const listbase<double>&) override {}
    void processBangMessage (MessageTag, ObjectId, MillisecondTime) override {}
    void processParameterBangEvent (ParameterIndex, MillisecondTime) override {}

private:
    SampleRate sampleRate = 0.0;
    Index maxBlockSize = 0;
};

} // namespace Loom
