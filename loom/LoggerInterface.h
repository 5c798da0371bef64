/*
 * Abstract log sink; the constexpr constructor lets a derived logger be constant-initialized.
 */
#pragma once

#include "LogLevel.h"

namespace Loom
{

class LoggerInterface
{
public:
    constexpr LoggerInterface() noexcept = default;
    virtual ~LoggerInterface() = default;

    virtual void log (LogLevel level, const char* text) = 0;
};

} // namespace Loom
