/*
 * Routes one event of the variant to the method that handles its kind, after moving its time
 * forward to currentTime when it is earlier. Clock and MIDI events without their own target go to
 * clockTarget. Tempo, transport, beat-time and time-signature events go only to patcherTarget, and
 * the other kinds use their own target or else patcherTarget. An event whose chosen target is null
 * is dropped without notice, as is a data-ref or message event of an unhandled type.
 */
#include "PatcherEventSender.h"

#include "PatcherEventTarget.h"

#include <algorithm>

namespace Loom
{

namespace
{
    // Returns the event's own target when it is set, otherwise the fallback converted to the own
    // target's type, so the fallback type must convert implicitly to Target*.
    template <typename Target, typename Fallback>
    Target* targetOr (Target* own, Fallback* fallback) noexcept
    {
        return own != nullptr ? own : fallback;
    }
}

// With currentTime 100, a time of 80 becomes 100 while 120 stays 120.
MillisecondTime PatcherEventSender::correctTime (MillisecondTime time) const
{
    // A NaN time compares as not later, so it is delivered now.
    return std::max (currentTime, time);
}

void PatcherEventSender::sendEvent (const EventVariant& event) const
{
    // The lambda is instantiated once per event type, and if constexpr limits each branch's member
    // accesses to the type that has them.
    detail::visitEvent ([this] (const auto& e)
    {
        using Event = std::decay_t<decltype (e)>;

        if constexpr (std::is_same_v<Event, ClockEvent>)
        {
            if (auto* target = targetOr (e.eventTarget, clockTarget))
                target->processClockEvent (correctTime (e.time), e.clockIndex, e.hasValue, e.value);
        }
        else if constexpr (std::is_same_v<Event, MidiEvent>)
        {
            // A message never has more than the three bytes the event holds.
            if (auto* target = targetOr (e.eventTarget, clockTarget))
                target->processMidiEvent (correctTime (e.time), e.port, e.data, std::min<Index> (e.length, 3));
        }
        else if constexpr (std::is_same_v<Event, DataRefEvent>)
        {
            // Only updates reach a target; every other data-ref event type is dropped.
            if (e.type == DataRefEvent::Updated)
                if (auto* target = targetOr (e.eventTarget, patcherTarget))
                    target->processDataViewUpdate (e.dataRefIndex, correctTime (e.time));
        }
        else if constexpr (std::is_same_v<Event, OutletEvent>)
        {
            // The sender and outlet index pass through unchanged; only the time is corrected.
            if (auto* target = targetOr (e.eventTarget, patcherTarget))
                target->processOutletEvent (e.sender, e.index, e.value, correctTime (e.time));
        }
        else if constexpr (std::is_same_v<Event, ParameterEvent>)
        {
            if (auto* target = targetOr (e.eventTarget, patcherTarget))
                target->processParameterEvent (e.index, e.value, correctTime (e.time));
        }
        else if constexpr (std::is_same_v<Event, MessageEvent>)
        {
            auto* target = targetOr (e.eventTarget, patcherTarget);
            if (target == nullptr)
                return;

            // Number, list and bang messages each go to their own method; any other message type
            // is dropped by the default case.
            switch (e.type)
            {
                case MessageEvent::Number:
                    target->processNumMessage (e.tag, e.objectId, correctTime (e.time), e.payload);
                    break;
                case MessageEvent::List:
                    // Holds a share so the target may drop its own during the call.
                    if (const auto list = e.list)
                        target->processListMessage (e.tag, e.objectId, correctTime (e.time), *list);
                    break;
                case MessageEvent::Bang:
                    target->processBangMessage (e.tag, e.objectId, correctTime (e.time));
                    break;
                default:
                    break;
            }
        }
        else if constexpr (std::is_same_v<Event, TempoEvent>)
        {
            // These four kinds ignore any target the event carries and are dropped when no patcher
            // target is set.
            if (patcherTarget != nullptr)
                patcherTarget->processTempoEvent (correctTime (e.time), e.tempo);
        }
        else if constexpr (std::is_same_v<Event, TransportEvent>)
        {
            if (patcherTarget != nullptr)
                patcherTarget->processTransportEvent (correctTime (e.time), e.state);
        }
        else if constexpr (std::is_same_v<Event, BeatTimeEvent>)
        {
            if (patcherTarget != nullptr)
                patcherTarget->processBeatTimeEvent (correctTime (e.time), e.beatTime);
        }
        else if constexpr (std::is_same_v<Event, TimeSignatureEvent>)
        {
            if (patcherTarget != nullptr)
                patcherTarget->processTimeSignatureEvent (correctTime (e.time), e.numerator, e.denominator);
        }
        else if constexpr (std::is_same_v<Event, ParameterBangEvent>)
        {
            // A parameter bang carries no value, only the index and the corrected time.
            if (auto* target = targetOr (e.eventTarget, patcherTarget))
                target->processParameterBangEvent (e.index, correctTime (e.time));
        }
        // Empty, universal, preset and start-up events reach no one here; the engine
        // handles preset and start-up events itself.
    }, event);
}

} // namespace Loom
