#pragma once

#include "EventSender.h"

namespace Loom
{

class EventTarget;
class PatcherEventTarget;

// Delivers events to their own target, or to the patcher when they have none, never earlier
// than the current time: an event scheduled in the past arrives now.
class PatcherEventSender : public EventSender
{
public:
    PatcherEventSender (EventTarget* clockTargetToUse, PatcherEventTarget* patcherTargetToUse, MillisecondTime now) noexcept
        : clockTarget (clockTargetToUse), patcherTarget (patcherTargetToUse), currentTime (now)
    {
    }

    void sendEvent (const EventVariant& event) const override;
    MillisecondTime correctTime (MillisecondTime time) const override;

    // Receives clock and MIDI events without a target of their own.
    EventTarget* clockTarget = nullptr;
    // Receives every other event without a target of its own.
    PatcherEventTarget* patcherTarget = nullptr;
    MillisecondTime currentTime = 0.0;
};

} // namespace Loom
