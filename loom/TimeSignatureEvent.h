/*
 * A time signature change at an engine time, four four by default.
 */
#pragma once

#include "Types.h"

namespace Loom
{

struct TimeSignatureEvent
{
    MillisecondTime time = 0.0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
};

} // namespace Loom
