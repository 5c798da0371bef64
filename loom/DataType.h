#pragma once

#include "Types.h"

#include <cstdint>

namespace Loom
{

// What the bytes behind a data reference are.
struct DataType
{
    enum Kind : std::int32_t
    {
        Untyped = 0,
        Float64AudioBuffer = 2
    };

    Kind kind = Untyped;
    Index channels = 0;
    double sampleRate = 0.0;
};

} // namespace Loom
