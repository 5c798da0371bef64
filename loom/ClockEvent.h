#pragma once

#include "Types.h"

namespace Loom
{

class EventTarget;

// One tick of a clock of the target (null target: the patcher).
struct ClockEvent
{
    ClockIndex clockIndex = 0;
    MillisecondTime time = 0.0;
    ParameterValue value = 0.0;
    bool hasValue = false;
    EventTarget* eventTarget = nullptr;
};

} // namespace Loom
