#pragma once

#include "EventVariant.h"

namespace Loom
{

// Hands one event to whoever should receive it.
class EventSender
{
public:
    virtual ~EventSender() = default;

    virtual void sendEvent (const EventVariant& event) const = 0;
    virtual MillisecondTime correctTime (MillisecondTime time) const = 0;
};

} // namespace Loom
