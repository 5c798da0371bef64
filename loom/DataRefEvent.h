#pragma once

#include "Types.h"

namespace Loom
{

class PatcherEventTarget;

// Tells the patcher that the data behind one of its references changed.
struct DataRefEvent
{
    enum Type : std::int32_t
    {
        Updated = 1
    };

    DataRefIndex dataRefIndex = 0;
    MillisecondTime time = 0.0;
    Type type = Updated;
    PatcherEventTarget* eventTarget = nullptr;
};

} // namespace Loom
