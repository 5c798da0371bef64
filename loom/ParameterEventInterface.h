#pragma once

#include "EventVariant.h"
#include "ParameterInterface.h"

#include <functional>

namespace Loom
{

// A host's handle on a running patcher: parameters, plus any event for the patcher.
class ParameterEventInterface : public ParameterInterface
{
public:
    // What the engine's createParameterInterface makes.
    enum Type : std::int32_t
    {
        AsyncSingleProducer = 0,
        AsyncMultiProducer = 1,
        Sync = 2,
        Trigger = 3
    };

    using ScheduleCallback = std::function<void (MillisecondTime)>;

    ~ParameterEventInterface() override = default;

    virtual void scheduleEvent (EventVariant event) = 0;

    // Told the time of each newly scheduled clock event, where the interface supports it.
    virtual void setScheduleCallback (ScheduleCallback) {}

    // Hands waiting outgoing events to the listener, where the interface queues them.
    virtual void drainEvents() = 0;
};

} // namespace Loom
