/*
 * A point in time, given both in milliseconds and in beats.
 */
#pragma once

#include "Types.h"

namespace Loom
{

struct BeatTimeEvent
{
    MillisecondTime time = 0.0;
    double beatTime = 0.0;
};

} // namespace Loom
