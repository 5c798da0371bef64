/*
 * A transport state change at an engine time; state defaults to 0.
 */
#pragma once

#include "Types.h"

namespace Loom
{

struct TransportEvent
{
    MillisecondTime time = 0.0;
    TransportState state = 0;
};

} // namespace Loom
