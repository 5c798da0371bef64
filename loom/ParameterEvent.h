#pragma once

#include "Types.h"

namespace Loom
{

class ParameterInterface;
class PatcherEventTarget;

// A parameter change. A default-made one is blank: its index is all ones.
struct ParameterEvent
{
    static constexpr ParameterIndex noIndex = ~ParameterIndex { 0 };

    ParameterIndex index = noIndex;
    MillisecondTime time = 0.0;
    ParameterValue value = 0.0;
    // The parameter interface that issued the change; null when the engine or the patcher did.
    const ParameterInterface* source = nullptr;
    PatcherEventTarget* eventTarget = nullptr;
};

} // namespace Loom
