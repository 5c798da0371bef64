#pragma once

#include "Types.h"

namespace Loom
{

// Brackets what a new patcher schedules while it initialises.
struct StartupEvent
{
    enum Type : std::int32_t
    {
        Begin = 0,
        End = 1
    };

    MillisecondTime time = 0.0;
    Type type = Begin;
};

} // namespace Loom
