#pragma once

#include "EventList.h"
#include "ParameterEventInterface.h"

namespace Loom
{

// The operations the engine calls on every parameter interface it serves.
class ParameterEventInterfaceImpl : public ParameterEventInterface
{
public:
    // Re-reads the parameter count and values from the engine's patcher.
    virtual void refreshParameterCountAndValues() = 0;

    // The patcher changed a parameter; cause is the parameter event being dispatched at the time,
    // or a blank event.
    virtual void notifyParameterValueChanged (ParameterEvent cause, ParameterIndex index, ParameterValue value) = 0;

    // Start of a block: queued incoming events join the engine's schedule.
    virtual void drainIncomingQueueToEventList (EventList<EventVariant>& list, MillisecondTime time) = 0;

    // End of a block: pending parameter notifications go out.
    virtual void pushDirtyParameters (MillisecondTime time) = 0;

    virtual void pushOutgoingEvent (EventVariant event) = 0;
    virtual void notifyOutgoingEvents() = 0;

    virtual bool isActive() = 0;
    virtual void deactivate() = 0;
    virtual void notifyParameterInterfaceDeleted() = 0;
};

} // namespace Loom
