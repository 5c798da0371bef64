#pragma once

#include "Types.h"

namespace Loom
{

class EventTarget;

// Reserved kind: the runtime neither builds nor dispatches it.
struct UniversalEvent
{
    MillisecondTime time = 0.0;
    std::uint64_t value1 = 0;
    std::uint64_t value2 = 0;
    EventTarget* eventTarget = nullptr;
};

} // namespace Loom
