#pragma once

#include "ParameterInterfaceSync.h"

namespace Loom
{

// A synchronous interface that also dispatches each scheduled event, and everything due up to
// its time, before the call returns.
class ParameterInterfaceTrigger : public ParameterInterfaceSync
{
public:
    using ParameterInterfaceSync::ParameterInterfaceSync;

    void scheduleEvent (EventVariant event) override;

    // The engine reports the time of each newly scheduled clock event through it.
    void setScheduleCallback (ScheduleCallback callback) override;
};

} // namespace Loom
