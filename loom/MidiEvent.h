#pragma once

#include "Types.h"

namespace Loom
{

class EventTarget;

// One MIDI message of one to three bytes.
struct MidiEvent
{
    MillisecondTime time = 0.0;
    MidiPort port = 0;
    Index length = 0;
    std::uint8_t data[3] {};
    EventTarget* eventTarget = nullptr;
};

} // namespace Loom
