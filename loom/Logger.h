#pragma once

#include "LoggerInterface.h"

namespace Loom
{

// Prefixes each line with its level ("[INFO]", "[WARNING]", "[ERROR]") and prints it through the platform.
class Logger : public LoggerInterface
{
public:
    using OutputFunction = void (*) (LogLevel level, const char* text);

    constexpr explicit Logger (OutputFunction function = defaultLogOutputFunction) noexcept
        : outputFunction (function)
    {
    }

    void log (LogLevel level, const char* text) override;

    void setLogOutputFunction (OutputFunction function) noexcept { outputFunction = function; }
    OutputFunction getLogOutputFunction() const noexcept { return outputFunction; }

    static void defaultLogOutputFunction (LogLevel level, const char* text);
    static const char* prefixFor (LogLevel level) noexcept;

private:
    OutputFunction outputFunction;
};

extern Logger s_logger_instance;

} // namespace Loom

// The logger as external modules see it.
extern Loom::LoggerInterface* console;
