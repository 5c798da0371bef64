/*
 * Pure interface that a hosted patcher calls back into. Through it the patcher schedules and
 * flushes clock events for an EventTarget, and sends MIDI, outlet values, data-reference updates,
 * transport state and tagged messages outward. It also reports and schedules parameter changes,
 * and re-aims pending events when a patcher is replaced. Every operation is pure virtual, so the
 * hosting engine alone decides how each one is carried out.
 */
#pragma once

#include "Types.h"
#include "listbase.h"

namespace Loom
{

// Only pointers to these types appear below, so forward declarations keep this header from
// including their definitions.
class EngineLink;
class EventTarget;
class PatcherEventTarget;

// What a patcher calls on the engine that hosts it.
class EngineInterface
{
public:
    virtual ~EngineInterface() = default;

    virtual void scheduleClockEvent (EventTarget* target, ClockIndex clockIndex, MillisecondTime time) = 0;
    virtual void scheduleClockEventWithValue (EventTarget* target, ClockIndex clockIndex, MillisecondTime time, ParameterValue value) = 0;
    virtual void flushClockEvents (EventTarget* target, ClockIndex clockIndex, bool execute) = 0;
    virtual void flushClockEventsWithValue (EventTarget* target, ClockIndex clockIndex, ParameterValue value, bool execute) = 0;

    virtual void sendMidiEvent (MidiPort port, std::int32_t status, std::int32_t data1, std::int32_t data2, MillisecondTime time) = 0;
    // MIDI bytes arrive as a list of doubles, so a message of any length, such as a three-byte
    // note-on, fits in one call.
    virtual void sendMidiEventList (MidiPort port, const listbase<double>& bytes, MillisecondTime time) = 0;

    // The sender is the patcher's EngineLink, which lets the engine tell whose outlet at this
    // index fired.
    virtual void sendOutlet (EngineLink* sender, Index index, ParameterValue value, SampleOffset sampleOffset) = 0;
    virtual void sendDataRefUpdated (DataRefIndex index) = 0;

    virtual void sendTempoEvent (double tempo) = 0;
    virtual void sendTransportEvent (TransportState state) = 0;
    virtual void sendBeatTimeEvent (double beatTime) = 0;
    virtual void sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator) = 0;

    virtual void sendNumMessage (MessageTag tag, ObjectId objectId, double payload, MillisecondTime time) = 0;
    virtual void sendListMessage (MessageTag tag, ObjectId objectId, const listbase<double>& payload, MillisecondTime time) = 0;
    virtual void sendBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time) = 0;

    virtual void notifyParameterValueChanged (ParameterIndex index, ParameterValue value, bool ignoreValue) = 0;

    // Offsets are milliseconds after the engine's current time.
    virtual void scheduleParameterChange (ParameterIndex index, ParameterValue value, MillisecondTime offset) = 0;
    virtual void scheduleParameterBang (ParameterIndex index, MillisecondTime offset) = 0;

    // Used by a new patcher while it initialises, to claim events aimed at the old one.
    virtual void updatePatcherEventTarget (const EventTarget* oldTarget, PatcherEventTarget* newTarget) = 0;
    virtual void rescheduleEventTarget (const EventTarget* target) = 0;

    // Start of the block being processed, in ms.
    virtual MillisecondTime getCurrentTime() = 0;

    virtual void presetTouched() = 0;
};

} // namespace Loom
