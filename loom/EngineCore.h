#pragma once

#include "EngineInterface.h"
#include "EventList.h"
#include "ParameterEventInterface.h"
#include "PatcherEventSender.h"
#include "PatcherInterface.h"
#include "ProbingInterface.h"
#include "UniquePtr.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Loom
{

class EventHandler;
class ParameterEventInterfaceImpl;
class PatcherChangedListener;
class PatcherState;

// The engine proper: owns the patcher, keeps the clock in ms, schedules and dispatches the
// patcher's events and carries what the patcher sends out to the parameter interfaces.
// Everything here runs on the thread that currently owns processing; nothing locks.
class EngineCore : public EngineInterface,
                   public ParameterEventInterface,
                   public ProbingInterface
{
public:
    EngineCore();
    ~EngineCore() override;

    EngineCore (const EngineCore&) = delete;
    EngineCore& operator= (const EngineCore&) = delete;

    // What the patcher calls.
    void scheduleClockEvent (EventTarget* target, ClockIndex clockIndex, MillisecondTime time) override;
    void scheduleClockEventWithValue (EventTarget* target, ClockIndex clockIndex, MillisecondTime time, ParameterValue value) override;
    void flushClockEvents (EventTarget* target, ClockIndex clockIndex, bool execute) override;
    void flushClockEventsWithValue (EventTarget* target, ClockIndex clockIndex, ParameterValue value, bool execute) override;
    void sendMidiEvent (MidiPort port, std::int32_t status, std::int32_t data1, std::int32_t data2, MillisecondTime time) override;
    void sendMidiEventList (MidiPort port, const listbase<double>& bytes, MillisecondTime time) override;
    void sendOutlet (EngineLink* sender, Index index, ParameterValue value, SampleOffset sampleOffset) override;
    void sendDataRefUpdated (DataRefIndex index) override;
    void sendTempoEvent (double tempo) override;
    void sendTransportEvent (TransportState state) override;
    void sendBeatTimeEvent (double beatTime) override;
    void sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator) override;
    void sendNumMessage (MessageTag tag, ObjectId objectId, double payload, MillisecondTime time) override;
    void sendListMessage (MessageTag tag, ObjectId objectId, const listbase<double>& payload, MillisecondTime time) override;
    void sendBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time) override;
    void notifyParameterValueChanged (ParameterIndex index, ParameterValue value, bool ignoreValue) override;
    void scheduleParameterChange (ParameterIndex index, ParameterValue value, MillisecondTime offset) override;
    void scheduleParameterBang (ParameterIndex index, MillisecondTime offset) override;
    void updatePatcherEventTarget (const EventTarget* oldTarget, PatcherEventTarget* newTarget) override;
    void rescheduleEventTarget (const EventTarget* target) override;
    MillisecondTime getCurrentTime() override;
    void presetTouched() override;

    // The current patcher; the engine keeps ownership.
    virtual PatcherInterface& getPatcher();

    // Sets the ms per sample (a rate that is not a positive number leaves it as it was) and
    // prepares the patcher.
    virtual bool prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force);

    // The engine as a parameter interface for same-thread use: answers come from the patcher,
    // setParameterValue does nothing.
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    // Installs a patcher without any thread handshake and without carrying state, rate or block
    // size over; events aimed at objects of the old patcher are dropped. An empty pointer
    // installs a NullPatcher.
    virtual bool setPatcher (UniquePtr<PatcherInterface> newPatcher);

    virtual Index InitialActiveParameterInterfaces();

    // A Sync interface, or a Trigger interface for type Trigger; owned by the caller, which must
    // delete it before the engine.
    virtual UniquePtr<ParameterEventInterface> createParameterInterface (ParameterEventInterface::Type type, EventHandler* handler);

    void scheduleEvent (EventVariant event) override;

    std::int64_t getProbingChannels (std::uint32_t outputIndex) const override;

    // One block, without any thread handshake: dispatches what is due before the block's end,
    // runs the patcher and serves the active interfaces.
    virtual void process (const SampleValue* const* inputs, Index numInputs,
                          SampleValue* const* outputs, Index numOutputs, Index frames,
                          const EventList<MidiEvent>* midiInput, EventList<MidiEvent>* midiOutput);

    virtual void setPresetSync (UniquePtr<PatcherState> preset);
    virtual std::shared_ptr<PatcherState> getPresetSync();

    virtual void beginProcessDataRefs() {}
    virtual void endProcessDataRefs() {}

    void setScheduleCallback (ScheduleCallback callback) override;
    void drainEvents() override {}

    // Dispatches every event due up to the later of the current time and endTime. Inside a
    // running dispatch it does nothing: the running pass delivers what is due.
    void processEventsUntil (MillisecondTime endTime);

    // Applies (Set) or captures (Get) a preset; other preset events do nothing.
    void handlePresetEvent (const PresetEvent& event);

    // A copy of the event goes to every active interface, in order.
    void sendOutgoingEvent (const EventVariant& event);

    void addActiveInterface (ParameterEventInterfaceImpl* parameterInterface);
    // Removes every occurrence, keeping the order of the others.
    void removeActiveInterface (ParameterEventInterfaceImpl* parameterInterface);

    // The index registered for a parameter identifier, or all ones when there is none.
    ParameterIndex getParameterIndexForId (const char* id) const;

    void setPatcherChangedListener (PatcherChangedListener* listener) noexcept { patcherChangedListener = listener; }

    bool isDispatching() const noexcept { return dispatchContext != nullptr; }
    bool isSettingPreset() const noexcept { return settingPreset; }
    MillisecondTime getMsPerSample() const noexcept { return msPerSample; }
    const EventList<EventVariant>& getScheduledEvents() const noexcept { return scheduledEvents; }

protected:
    // Lives on the stack of processEventsUntil while one event is being dispatched.
    struct DispatchContext
    {
        EngineCore* engine = nullptr;
        MillisecondTime endTime = 0.0;
        std::size_t position = 0;          // of the event in dispatchList
        const EventVariant* event = nullptr; // the event itself, taken out of the list
    };

    // 1000 / the patcher's sample rate, or msPerSample while the patcher has no usable rate,
    // so an unprepared engine never drives its clock to infinity or NaN.
    MillisecondTime patcherMsPerSample() const;

    PatcherEventSender makeSender();
    void dispatchEvent (const EventVariant& event, const PatcherEventSender& sender);
    void applyOneSampleRule (ClockEvent& clock, const DispatchContext& context) const;
    void flushClocks (EventTarget* target, ClockIndex clockIndex, const ParameterValue* value, bool execute);
    void emitMidi (const MidiEvent& event);
    void applyPreset (MillisecondTime time, PatcherState* preset);
    void rebuildParameterIdMap();
    void refreshActiveInterfaces();

    UniquePtr<PatcherInterface> patcher;
    MillisecondTime currentTime = 0.0;
    EventList<EventVariant> dispatchList;
    EventList<EventVariant> scheduledEvents;
    bool inPatcherProcess = false;
    std::vector<ParameterEventInterfaceImpl*> activeInterfaces;
    PatcherChangedListener* patcherChangedListener = nullptr;
    std::map<std::string, ParameterIndex, std::less<>> parameterIdMap;
    MillisecondTime msPerSample = 0.02267573696;
    DispatchContext* dispatchContext = nullptr;
    bool settingPreset = false;
    EventList<MidiEvent>* outgoingMidi = nullptr;
    ScheduleCallback scheduleCallback;

private:
    // Flushed clock events wait here while they are sent; nested flushes stack on top.
    std::vector<EventVariant> flushedEvents;
};

} // namespace Loom
