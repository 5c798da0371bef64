/*
 * Routes an EventVariant to the matching virtual operation of EventHandler; each default of those
 * operations does nothing.
 */
#include "EventHandler.h"

namespace Loom
{

void EventHandler::handleEvent (const EventVariant& event)
{
    detail::visitEvent ([this] (const auto& e)
    {
        using Event = std::decay_t<decltype (e)>;

        // The if constexpr chain is resolved for each alternative at compile time. A kind with no
        // branch, such as ClockEvent, gets an empty body and is dropped. A valueless variant has
        // already thrown BadVariantAccess inside visitEvent.
        if constexpr (std::is_same_v<Event, MidiEvent>)
            onMidiEvent (e);
        else if constexpr (std::is_same_v<Event, ParameterEvent>)
            onParameterEvent (e);
        else if constexpr (std::is_same_v<Event, MessageEvent>)
            onMessageEvent (e);
        else if constexpr (std::is_same_v<Event, PresetEvent>)
            onPresetEvent (e);
        else if constexpr (std::is_same_v<Event, TempoEvent>)
            onTempoEvent (e);
        else if constexpr (std::is_same_v<Event, TransportEvent>)
            onTransportEvent (e);
        else if constexpr (std::is_same_v<Event, BeatTimeEvent>)
            onBeatTimeEvent (e);
        else if constexpr (std::is_same_v<Event, TimeSignatureEvent>)
            onTimeSignatureEvent (e);
        else if constexpr (std::is_same_v<Event, StartupEvent>)
            onStartupEvent (e);
    }, event);
}

} // namespace Loom
