#include "ParameterInterfaceTrigger.h"

#include "EngineCore.h"

namespace Loom
{

void ParameterInterfaceTrigger::scheduleEvent (EventVariant event)
{
    // The time as given, before any move to now.
    const auto requestedTime = eventTime (event);

    ParameterInterfaceSync::scheduleEvent (event);

    engine.beginProcessDataRefs();
    engine.processEventsUntil (requestedTime);
    engine.endProcessDataRefs();
}

void ParameterInterfaceTrigger::setScheduleCallback (ScheduleCallback callback)
{
    engine.setScheduleCallback (std::move (callback));
}

} // namespace Loom
