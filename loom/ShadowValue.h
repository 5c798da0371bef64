#pragma once

#include "Types.h"

namespace Loom
{

// A parameter's last known value, for interfaces whose values only their user's thread
// writes and reads.
struct ShadowValue
{
    ParameterValue load() const noexcept { return value; }
    void store (ParameterValue newValue) noexcept { value = newValue; }

    ParameterValue value = 0.0;
};

} // namespace Loom
