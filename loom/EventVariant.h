#pragma once

#include "BadVariantAccess.h"
#include "BeatTimeEvent.h"
#include "ClockEvent.h"
#include "DataRefEvent.h"
#include "EmptyEvent.h"
#include "MessageEvent.h"
#include "MidiEvent.h"
#include "OutletEvent.h"
#include "ParameterBangEvent.h"
#include "ParameterEvent.h"
#include "PatcherEventTarget.h"
#include "PresetEvent.h"
#include "StartupEvent.h"
#include "TempoEvent.h"
#include "TimeSignatureEvent.h"
#include "TransportEvent.h"
#include "UniversalEvent.h"

#include <type_traits>
#include <variant>

namespace Loom
{

// Every switch over events is made on this position (the event's kind number).
using EventVariant = std::variant<EmptyEvent,
                                  ClockEvent,
                                  DataRefEvent,
                                  MidiEvent,
                                  OutletEvent,
                                  ParameterEvent,
                                  UniversalEvent,
                                  MessageEvent,
                                  PresetEvent,
                                  TempoEvent,
                                  TransportEvent,
                                  BeatTimeEvent,
                                  TimeSignatureEvent,
                                  StartupEvent,
                                  ParameterBangEvent>;

namespace detail
{
    template <typename Visitor>
    decltype (auto) visitEvent (Visitor&& visitor, const EventVariant& event)
    {
        if (event.valueless_by_exception())
            throwBadVariantAccess();
        return std::visit (std::forward<Visitor> (visitor), event);
    }

    template <typename Visitor>
    decltype (auto) visitEvent (Visitor&& visitor, EventVariant& event)
    {
        if (event.valueless_by_exception())
            throwBadVariantAccess();
        return std::visit (std::forward<Visitor> (visitor), event);
    }

    template <typename Event>
    constexpr bool hasTimeField = ! std::is_same_v<Event, EmptyEvent>;

    template <typename Event>
    constexpr bool hasTargetField = requires (Event e) { e.eventTarget; };
}

// The time by which events are ordered: the time field, or 0 for an empty event.
// A valueless event throws BadVariantAccess.
inline MillisecondTime eventTime (const EventVariant& event)
{
    return detail::visitEvent ([] (const auto& e) -> MillisecondTime
    {
        if constexpr (detail::hasTimeField<std::decay_t<decltype (e)>>)
            return e.time;
        else
            return 0.0;
    }, event);
}

inline MillisecondTime eventTime (const MidiEvent& event) noexcept { return event.time; }

// Every kind but the empty one carries a time.
inline bool hasEventTime (const EventVariant& event)
{
    return detail::visitEvent ([] (const auto& e) { return detail::hasTimeField<std::decay_t<decltype (e)>>; }, event);
}

// Sets the time of an event that has one; an empty event stays as it is.
inline void setEventTime (EventVariant& event, MillisecondTime time)
{
    detail::visitEvent ([time] (auto& e)
    {
        if constexpr (detail::hasTimeField<std::decay_t<decltype (e)>>)
            e.time = time;
    }, event);
}

// The event's own target, or null for kinds that carry none.
inline const EventTarget* getEventTarget (const EventVariant& event)
{
    return detail::visitEvent ([] (const auto& e) -> const EventTarget*
    {
        if constexpr (detail::hasTargetField<std::decay_t<decltype (e)>>)
            return e.eventTarget;
        else
            return nullptr;
    }, event);
}

// Aims an event that carries a target at a new one; kinds without a target stay as they are.
inline void setEventTarget (EventVariant& event, PatcherEventTarget* target)
{
    detail::visitEvent ([target] (auto& e)
    {
        if constexpr (detail::hasTargetField<std::decay_t<decltype (e)>>)
            e.eventTarget = target;
    }, event);
}

} // namespace Loom
