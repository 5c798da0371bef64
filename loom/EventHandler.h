#pragma once

#include "EventVariant.h"

namespace Loom
{

class ParameterEventInterface;

// Optional listener for what a patcher sends out. Not owned by its interface; it must outlive it.
class EventHandler
{
public:
    virtual ~EventHandler() = default;

    // Outgoing events wait to be drained.
    virtual void onOutgoingEvents() {}

    virtual void onParameterEvent (const ParameterEvent&) {}
    virtual void onMidiEvent (const MidiEvent&) {}
    virtual void onMessageEvent (const MessageEvent&) {}
    virtual void onPresetEvent (const PresetEvent&) {}
    virtual void onTempoEvent (const TempoEvent&) {}
    virtual void onTransportEvent (const TransportEvent&) {}
    virtual void onBeatTimeEvent (const BeatTimeEvent&) {}
    virtual void onTimeSignatureEvent (const TimeSignatureEvent&) {}
    virtual void onStartupEvent (const StartupEvent&) {}

    // Passes an event to the operation of its kind; empty, clock, data-reference, outlet,
    // universal and parameter-bang events are dropped.
    void handleEvent (const EventVariant& event);

    // The interface that serves this listener, stored by the runtime.
    ParameterEventInterface* linkedInterface = nullptr;
};

} // namespace Loom
