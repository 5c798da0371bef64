#pragma once

#include "Types.h"

namespace Loom
{

// Receives the clock ticks and MIDI of a patcher (or of one of its objects).
class EventTarget
{
public:
    virtual ~EventTarget() = default;

    virtual void processMidiEvent (MillisecondTime time, MidiPort port, const std::uint8_t* data, Index length) = 0;
    virtual void processClockEvent (MillisecondTime time, ClockIndex clockIndex, bool hasValue, ParameterValue value) = 0;
};

} // namespace Loom
