#pragma once

#include "Types.h"

namespace Loom
{

class EngineLink;
class PatcherEventTarget;

// A value leaving a subpatcher's outlet towards its parent.
struct OutletEvent
{
    MillisecondTime time = 0.0;
    EngineLink* sender = nullptr;
    Index index = 0;
    ParameterValue value = 0.0;
    PatcherEventTarget* eventTarget = nullptr;
};

} // namespace Loom
