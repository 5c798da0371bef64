/*
 * Each line passes through a replaceable output function, which by default prints prefix, tab,
 * text and newline through the platform. The logger and console pointer are constant-initialized,
 * so they work before dynamic initializers run.
 */
#include "Logger.h"

#include "Platform.h"
#include "String.h"

namespace Loom
{

void Logger::log (LogLevel level, const char* text)
{
    outputFunction (level, text);
}

const char* Logger::prefixFor (LogLevel level) noexcept
{
    switch (level)
    {
        case LogLevel::info:    return "[INFO]";
        case LogLevel::warning: return "[WARNING]";
        case LogLevel::error:   break;
    }
    // Any value outside the three levels also gets the error prefix.
    return "[ERROR]";
}

void Logger::defaultLogOutputFunction (LogLevel level, const char* text)
{
    String line (prefixFor (level));
    line.append ("\t");
    line.append (text != nullptr ? text : "");
    line.append ("\n");
    Platform::instance()->printMessage (line.c_str());
}

constinit Logger s_logger_instance { Logger::defaultLogOutputFunction };

} // namespace Loom

constinit Loom::LoggerInterface* console = &Loom::s_logger_instance;
