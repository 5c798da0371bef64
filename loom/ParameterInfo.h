#pragma once

#include "Types.h"

namespace Loom
{

// What a patcher tells about one of its parameters. The caller provides the record; a patcher
// writes every field but userData. Nothing in the runtime reads it.
struct ParameterInfo
{
    std::int32_t type = 0;
    std::int32_t ioType = 0;
    double min = 0.0;
    double max = 1.0;
    double initialValue = 0.0;
    double exponent = 1.0;
    std::int32_t steps = 0;
    bool debug = false;
    bool saveable = false;
    bool transmittable = false;
    bool initialized = false;
    bool visible = false;
    void* userData = nullptr;
    const char* unit = "";
    const char* displayName = "";
    std::int64_t signalIndex = -1;
};

} // namespace Loom
