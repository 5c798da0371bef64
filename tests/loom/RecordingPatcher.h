/*
 * A PatcherInterfaceImpl test double whose event entry points append a Call to calls, stamped with
 * this object, and then run the onEvent hook. Parameters live in values, clamped to 0..100, and
 * each change is reported to the engine once one is attached. Presets round-trip the first
 * parameter under the key "value" through that same set path. process and initialize run their own
 * hooks, and the destructor bumps an optional counter.
 */
#pragma once

#include <loom/EngineInterface.h>
#include <loom/PatcherInterfaceImpl.h>
#include <loom/PatcherStateInterface.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace LoomTest
{

// One call that reached the patcher's event-target face.
struct Call
{
    std::string kind;
    Loom::MillisecondTime time = 0.0;
    double index = 0.0; // clock, parameter, outlet or data-reference index, or message tag
    double value = 0.0;
    // Set by record to the recording patcher, so tests with several patchers can tell which one
    // was called.
    const void* receiver = nullptr;
};

// A patcher that records every event it receives; hooks let a test act from inside dispatch
// or processing. Parameters are clamped to 0..100.
class RecordingPatcher : public Loom::PatcherInterfaceImpl
{
public:
    // values starts as numParameters zeros. destroyedCount, when given, must outlive this object,
    // because the destructor increments it.
    explicit RecordingPatcher (Loom::ParameterIndex numParameters = 2, int* destroyedCount = nullptr)
        : values (numParameters, 0.0), destroyed (destroyedCount)
    {
    }

    ~RecordingPatcher() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    // Dereferences the engine unconditionally, so this is valid only once an engine is attached.
    Loom::EngineInterface& engine() const { return *getEngine(); }

    std::vector<std::string> kinds() const
    {
        std::vector<std::string> result;
        for (const auto& call : calls)
            result.push_back (call.kind);
        return result;
    }

    std::vector<double> indices (const std::string& kind) const
    {
        std::vector<double> result;
        for (const auto& call : calls)
            if (call.kind == kind)
                result.push_back (call.index);
        return result;
    }

    std::vector<Call> calls;
    // Receives the entry just appended to calls.
    std::function<void (const Call&)> onEvent;      // after recording any event
    std::function<void()> onProcess;                // inside process
    std::function<void()> onInitialize;             // inside initialize
    std::vector<Loom::ParameterValue> values;
    // Indices beyond this list fall back to "p" followed by the index, so index 5 reads as "p5".
    std::vector<std::string> ids;                   // parameter identifiers, "p<index>" when absent
    // Passed through unchanged as the flag to notifyParameterValueChanged.
    bool ignoreValueOnNotify = false;
    bool fixedVectorSize = false;
    Loom::Index outputChannels = 2;
    // This and maxBlockSize hold whatever the last prepareToProcess call supplied.
    Loom::SampleRate sampleRate = 0.0;
    Loom::Index maxBlockSize = 0;
    int processCount = 0;

    // Parameters
    Loom::ParameterIndex getNumParameters() const override { return values.size(); }
    const char* getParameterName (Loom::ParameterIndex index) const override { return getParameterId (index); }

    // The fallback text lives in one shared buffer, so each fallback call overwrites the previous
    // result. The 24 bytes fit "p", up to 20 digits and the terminator.
    const char* getParameterId (Loom::ParameterIndex index) const override
    {
        if (index < ids.size())
            return ids[index].c_str();
        // Formatted into a fixed buffer: g++ 12 warns falsely on the std::string forms of this.
        std::snprintf (fallbackId.data(), fallbackId.size(), "p%llu", static_cast<unsigned long long> (index));
        return fallbackId.data();
    }

    void getParameterInfo (Loom::ParameterIndex, Loom::ParameterInfo*) const override {}
    // Indices out of range read as 0.0 rather than failing.
    Loom::ParameterValue getParameterValue (Loom::ParameterIndex index) override { return index < values.size() ? values[index] : 0.0; }

    // Out-of-range indices are ignored. The value is clamped before it is stored and reported, so
    // 150 becomes 100.
    void setParameterValue (Loom::ParameterIndex index, Loom::ParameterValue value, Loom::MillisecondTime) override
    {
        if (index >= values.size())
            return;
        values[index] = constrainParameterValue (index, value);
        // The engine is notified only when attached, so the patcher can be driven standalone.
        if (getEngine() != nullptr)
            engine().notifyParameterValueChanged (index, values[index], ignoreValueOnNotify);
    }

    // The normalized range 0..1 maps linearly onto 0..100, so 0.25 corresponds to 25 in either
    // direction.
    Loom::ParameterValue convertToNormalizedParameterValue (Loom::ParameterIndex, Loom::ParameterValue value) const override { return value / 100.0; }
    Loom::ParameterValue convertFromNormalizedParameterValue (Loom::ParameterIndex, Loom::ParameterValue value) const override { return value * 100.0; }
    Loom::ParameterValue constrainParameterValue (Loom::ParameterIndex, Loom::ParameterValue value) const override { return std::clamp (value, 0.0, 100.0); }

    using Loom::PatcherInterfaceImpl::initialize;
    // The using-declaration keeps the base class's other initialize overloads visible, which
    // declaring this override would otherwise hide.
    void initialize() override
    {
        if (onInitialize)
            onInitialize();
    }

    // Shape
    Loom::Index getNumMidiInputPorts() const override { return 1; }
    Loom::Index getNumMidiOutputPorts() const override { return 1; }
    Loom::Index getNumInputChannels() const override { return 2; }
    Loom::Index getNumOutputChannels() const override { return outputChannels; }

    void prepareToProcess (Loom::SampleRate rate, Loom::Index blockSize, bool) override
    {
        sampleRate = rate;
        maxBlockSize = blockSize;
    }

    void process (const Loom::SampleValue* const*, Loom::Index, Loom::SampleValue* const* outputs, Loom::Index numOutputs, Loom::Index frames) override
    {
        ++processCount;
        // The Call's index field carries the channel count and its value field the frame count.
        record ({ "process", 0.0, static_cast<double> (numOutputs), static_cast<double> (frames) });
        for (Loom::Index channel = 0; channel < numOutputs; ++channel)
            std::fill_n (outputs[channel], frames, 1.0);
        if (onProcess)
            onProcess();
    }

    void getState (Loom::PatcherStateInterface&) override {}

    // Only the first parameter is saved, or 0.0 when there are no parameters.
    void getPreset (Loom::PatcherStateInterface& state) override { state.add ("value", values.empty() ? 0.0 : values[0]); }

    void setPreset (Loom::MillisecondTime time, Loom::PatcherStateInterface& state) override
    {
        record ({ "setPreset", time });
        // Routed through setParameterValue, so a preset value is clamped and announced like any
        // other change before presetTouched.
        setParameterValue (0, state.getDouble ("value"), time);
        if (getEngine() != nullptr)
            engine().presetTouched();
    }

    Loom::DataRefIndex getNumDataRefs() const override { return 0; }
    Loom::DataRef* getDataRef (Loom::DataRefIndex) override { return nullptr; }
    Loom::Index getNumSignalInParameters() const override { return 0; }
    Loom::Index getNumSignalOutParameters() const override { return 0; }
    const char* resolveTag (Loom::MessageTag) const override { return ""; }
    Loom::Index getMaxBlockSize() const override { return maxBlockSize; }
    Loom::SampleRate getSampleRate() const override { return sampleRate; }
    bool hasFixedVectorSize() const override { return fixedVectorSize; }
    std::int64_t getProbingChannels (std::uint32_t) const override { return 0; }

    // Events
    void processMidiEvent (Loom::MillisecondTime time, Loom::MidiPort, const std::uint8_t* data, Loom::Index length) override
    {
        // Records the first data byte and the length, so at least one byte is expected.
        record ({ "midi", time, static_cast<double> (data[0]), static_cast<double> (length) });
    }

    void processClockEvent (Loom::MillisecondTime time, Loom::ClockIndex clockIndex, bool, Loom::ParameterValue value) override
    {
        record ({ "clock", time, static_cast<double> (clockIndex), value });
    }

    void processNormalizedParameterEvent (Loom::ParameterIndex index, Loom::ParameterValue value, Loom::MillisecondTime time) override
    {
        record ({ "normalized", time, static_cast<double> (index), value });
    }

    void processParameterEvent (Loom::ParameterIndex index, Loom::ParameterValue value, Loom::MillisecondTime time) override
    {
        record ({ "parameter", time, static_cast<double> (index), value });
        // The record keeps the raw value, while the stored one is clamped.
        setParameterValue (index, value, time);
    }

    void processOutletEvent (Loom::EngineLink*, Loom::Index index, Loom::ParameterValue value, Loom::MillisecondTime time) override
    {
        record ({ "outlet", time, static_cast<double> (index), value });
    }

    void processOutletAtCurrentTime (Loom::EngineLink*, Loom::Index index, Loom::ParameterValue value) override
    {
        record ({ "outletNow", 0.0, static_cast<double> (index), value });
    }

    void processDataViewUpdate (Loom::DataRefIndex index, Loom::MillisecondTime time) override
    {
        record ({ "dataView", time, static_cast<double> (index) });
    }

    void processNumMessage (Loom::MessageTag tag, Loom::ObjectId, Loom::MillisecondTime time, double payload) override
    {
        record ({ "number", time, static_cast<double> (tag), payload });
    }

    void processListMessage (Loom::MessageTag tag, Loom::ObjectId, Loom::MillisecondTime time, const Loom::listbase<double>& payload) override
    {
        // Keeps the address of the caller's list, not a copy of it.
        lastList = &payload;
        record ({ "list", time, static_cast<double> (tag), static_cast<double> (payload.size()) });
    }

    void processBangMessage (Loom::MessageTag tag, Loom::ObjectId, Loom::MillisecondTime time) override
    {
        record ({ "bang", time, static_cast<double> (tag) });
    }

    void processTempoEvent (Loom::MillisecondTime time, double tempo) override { record ({ "tempo", time, 0.0, tempo }); }
    void processTransportEvent (Loom::MillisecondTime time, Loom::TransportState state) override { record ({ "transport", time, 0.0, static_cast<double> (state) }); }
    void processBeatTimeEvent (Loom::MillisecondTime time, double beatTime) override { record ({ "beatTime", time, 0.0, beatTime }); }
    void processTimeSignatureEvent (Loom::MillisecondTime time, std::int32_t numerator, std::int32_t denominator) override
    {
        record ({ "timeSignature", time, static_cast<double> (numerator), static_cast<double> (denominator) });
    }

    void processParameterBangEvent (Loom::ParameterIndex index, Loom::MillisecondTime time) override
    {
        record ({ "parameterBang", time, static_cast<double> (index) });
    }

    const Loom::listbase<double>* lastList = nullptr;

private:
    // Stamps the receiver, appends the call, then runs the hook on the stored entry.
    void record (Call call)
    {
        call.receiver = this;
        calls.push_back (call);
        if (onEvent)
            onEvent (calls.back());
    }

    int* destroyed = nullptr;
    // Mutable because the const getParameterId writes the fallback text into it.
    mutable std::array<char, 24> fallbackId {};
};

} // namespace LoomTest
