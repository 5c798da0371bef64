#pragma once

#include "Types.h"

namespace Loom
{

class PatcherEventTarget;

// Asks the patcher to re-apply the current value of a parameter.
struct ParameterBangEvent
{
    ParameterIndex index = 0;
    MillisecondTime time = 0.0;
    PatcherEventTarget* eventTarget = nullptr;
};

} // namespace Loom
