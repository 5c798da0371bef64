/*
 * Implements a parameter interface that talks to the engine directly, without queues. The
 * constructor registers it with the engine, links the handler back to it and copies every
 * parameter value; the destructor unregisters it. Sets become ParameterEvents on the engine's
 * schedule. Patcher changes come back through notifyParameterValueChanged, which drops echoes of
 * this interface's own settings and otherwise records the value and calls the handler.
 */
#include "ParameterInterfaceSync.h"

#include "EngineCore.h"
#include "EventHandler.h"

#include <cmath>

namespace Loom
{

ParameterInterfaceSync::ParameterInterfaceSync (EngineCore& engineToUse, EventHandler* handlerToUse)
    : engine (engineToUse), handler (handlerToUse)
{
    engine.addActiveInterface (this);

    if (handler != nullptr)
        handler->linkedInterface = this;

    refreshParameterCountAndValues();
}

ParameterInterfaceSync::~ParameterInterfaceSync()
{
    engine.removeActiveInterface (this);
}

ParameterIndex ParameterInterfaceSync::getNumParameters() const { return engine.getNumParameters(); }
const char* ParameterInterfaceSync::getParameterName (ParameterIndex index) const { return engine.getParameterName (index); }
const char* ParameterInterfaceSync::getParameterId (ParameterIndex index) const { return engine.getParameterId (index); }
void ParameterInterfaceSync::getParameterInfo (ParameterIndex index, ParameterInfo* info) const { engine.getParameterInfo (index, info); }
// Reads the engine's value, not the local copy in values.
ParameterValue ParameterInterfaceSync::getParameterValue (ParameterIndex index) { return engine.getParameterValue (index); }

ParameterValue ParameterInterfaceSync::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return engine.convertToNormalizedParameterValue (index, value);
}

ParameterValue ParameterInterfaceSync::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return engine.convertFromNormalizedParameterValue (index, normalizedValue);
}

ParameterValue ParameterInterfaceSync::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return engine.constrainParameterValue (index, value);
}

void ParameterInterfaceSync::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    // Tags the event with this as its source, which isEchoOfOwnSetting checks later.
    scheduleEvent (ParameterEvent { index, time, value, this, nullptr });
}

void ParameterInterfaceSync::scheduleEvent (EventVariant event)
{
    const auto now = engine.getCurrentTime();

    // A time already past becomes now; for example, an event at 90 ms with the engine at 100 ms is
    // scheduled at 100.
    if (hasEventTime (event) && now > eventTime (event))
        setEventTime (event, now);

    // A preset get is handed to the engine at once instead of being scheduled; every other event
    // goes onto the engine's schedule.
    if (const auto* preset = std::get_if<PresetEvent> (&event); preset != nullptr && preset->type == PresetEvent::Get)
        engine.handlePresetEvent (*preset);
    else
        engine.scheduleEvent (std::move (event));
}

void ParameterInterfaceSync::refreshParameterCountAndValues()
{
    const auto count = engine.getNumParameters();
    // Resize keeps existing entries and zero-fills new ones, and the loop then overwrites all
    // count entries.
    values.resize (static_cast<std::size_t> (count), 0.0);

    auto& patcher = engine.getPatcher();
    for (ParameterIndex index = 0; index < count; ++index)
        values[index] = patcher.getParameterValue (index);
}

// The patcher reporting back the very value this interface set, with nothing else changed.
bool ParameterInterfaceSync::isEchoOfOwnSetting (const ParameterEvent& cause, ParameterIndex index, ParameterValue value) const
{
    // Two NaNs count as the same value here, which == alone would not give.
    const auto sameValue = cause.value == value || (std::isnan (cause.value) && std::isnan (value));

    // Every condition must hold. A NaN time, a set event target, or a local copy that differs from
    // value makes the change count as news.
    return cause.source == this
        && cause.index == index
        && ! std::isnan (cause.time)
        && sameValue
        && cause.eventTarget == nullptr
        && index < values.size()
        && values[index] == value;
}

void ParameterInterfaceSync::notifyParameterValueChanged (ParameterEvent cause, ParameterIndex index, ParameterValue value)
{
    if (isEchoOfOwnSetting (cause, index, value))
        return;

    // A change with no source is attributed to this interface.
    const auto* source = cause.source != nullptr ? cause.source : this;
    pushOutgoingEvent (ParameterEvent { index, cause.time, value, source, nullptr });
}

void ParameterInterfaceSync::pushOutgoingEvent (EventVariant event)
{
    // Without a handler nothing happens, and the local values are not updated either.
    if (handler == nullptr)
        return;

    if (const auto* parameter = std::get_if<ParameterEvent> (&event))
        if (parameter->index < values.size())
            values[parameter->index] = parameter->value;

    handler->handleEvent (event);
}

} // namespace Loom
