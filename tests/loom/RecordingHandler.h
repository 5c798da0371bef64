/*
 * A listener that stores each callback's event in one variant list as it arrives, so tests can
 * check ordering across different event kinds. eventsOf then filters that list down to a single
 * kind.
 */
#pragma once

#include <loom/EventHandler.h>

#include <vector>

namespace LoomTest
{

// Keeps every event a parameter interface hands to its listener, in order.
class RecordingHandler : public Loom::EventHandler
{
public:
    void onParameterEvent (const Loom::ParameterEvent& e) override { events.emplace_back (e); }
    void onMidiEvent (const Loom::MidiEvent& e) override { events.emplace_back (e); }
    void onMessageEvent (const Loom::MessageEvent& e) override { events.emplace_back (e); }
    void onPresetEvent (const Loom::PresetEvent& e) override { events.emplace_back (e); }
    void onTempoEvent (const Loom::TempoEvent& e) override { events.emplace_back (e); }
    void onTransportEvent (const Loom::TransportEvent& e) override { events.emplace_back (e); }
    void onBeatTimeEvent (const Loom::BeatTimeEvent& e) override { events.emplace_back (e); }
    void onTimeSignatureEvent (const Loom::TimeSignatureEvent& e) override { events.emplace_back (e); }
    void onStartupEvent (const Loom::StartupEvent& e) override { events.emplace_back (e); }

    // Keeps arrival order among events of the requested type and drops every other kind.
    template <typename Event>
    std::vector<Event> eventsOf() const
    {
        std::vector<Event> result;
        for (const auto& event : events)
            if (const auto* e = std::get_if<Event> (&event))
                result.push_back (*e);
        return result;
    }

    std::vector<Loom::EventVariant> events;
};

} // namespace LoomTest
