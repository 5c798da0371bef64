/*
 * Declares the patcher-side receiver of timed events: parameter changes, outlet values, data view
 * updates, tagged messages, parameter bangs and transport information, each with the time at which
 * it applies.
 */
#pragma once

#include "EventTarget.h"
#include "listbase.h"

namespace Loom
{

class EngineLink;

// Everything else that can happen to a patcher at a moment in time.
class PatcherEventTarget : public EventTarget
{
public:
    // Takes a normalized value, where processParameterEvent takes the parameter's own value.
    virtual void processNormalizedParameterEvent (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time) = 0;
    virtual void processParameterEvent (ParameterIndex index, ParameterValue value, MillisecondTime time) = 0;
    virtual void processOutletEvent (EngineLink* sender, Index index, ParameterValue value, MillisecondTime time) = 0;
    // The only outlet entry without a time argument.
    virtual void processOutletAtCurrentTime (EngineLink* sender, Index index, ParameterValue value) = 0;
    virtual void processDataViewUpdate (DataRefIndex index, MillisecondTime time) = 0;
    virtual void processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload) = 0;
    virtual void processListMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, const listbase<double>& payload) = 0;
    virtual void processBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time) = 0;

    // These four have empty default bodies, so a patcher need not override them, and events of
    // these kinds then have no effect.
    virtual void processTempoEvent (MillisecondTime, double /*tempo*/) {}
    virtual void processTransportEvent (MillisecondTime, TransportState) {}
    virtual void processBeatTimeEvent (MillisecondTime, double /*beatTime*/) {}
    virtual void processTimeSignatureEvent (MillisecondTime, std::int32_t /*numerator*/, std::int32_t /*denominator*/) {}

    virtual void processParameterBangEvent (ParameterIndex index, MillisecondTime time) = 0;
};

} // namespace Loom
