#pragma once

#include "Types.h"

#include <memory>

namespace Loom
{

// Scratch buffers for hosts that process single-precision audio: a count and that many owned
// buffers. Hosts passing double-precision audio never fill them.
struct AudioBufferConverterData
{
    Index numBuffers = 0;
    std::unique_ptr<std::unique_ptr<SampleValue[]>[]> buffers;
};

} // namespace Loom
