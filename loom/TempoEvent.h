/*
 * A tempo change at an engine time in milliseconds; tempo defaults to 0.
 */
#pragma once

#include "Types.h"

namespace Loom
{

struct TempoEvent
{
    MillisecondTime time = 0.0;
    double tempo = 0.0;
};

} // namespace Loom
