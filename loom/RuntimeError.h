#pragma once

#include <cstdint>

namespace Loom
{

// Code 0 raises an out-of-range error; every other code a runtime error.
enum class RuntimeError : std::int32_t
{
    outOfRange = 0,
    generic = 1
};

} // namespace Loom
