/*
 * Severity of a log line, with fixed numeric values.
 */
#pragma once

#include <cstdint>

namespace Loom
{

enum class LogLevel : std::int32_t
{
    info = 0,
    warning = 1,
    error = 2
};

} // namespace Loom
