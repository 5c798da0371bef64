/*
 * Implements the platform interface on the C and C++ standard libraries. Messages go to standard
 * output, and memory and string calls pass straight to their standard counterparts. Numbers are
 * formatted with snprintf, and errors and failed assertions become C++ exceptions rather than
 * ending the process.
 */
#include "PlatformInterfaceStdLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <sys/uio.h>
#include <unistd.h>

namespace Loom
{

void PlatformInterfaceStdLib::printMessage (const char* text)
{
    // A null text would put the stream into a failed state and silence every later line.
    std::cout << (text != nullptr ? text : "") << std::endl;
}

// A null text counts as empty. The text and its line end are gathered into a single writev call,
// so the two reach the descriptor together without passing through a stream. The result is not
// checked, so a failed or short write goes unnoticed.
void PlatformInterfaceStdLib::printErrorMessage (const char* text)
{
    // This is a writable array because an iovec's base pointer is non-const; writev only reads
    // both parts, which is also why the const_cast on text is harmless.
    char lineEnd[] = "\n";
    if (text == nullptr)
        text = "";
    iovec parts[2] = { { const_cast<char*> (text), std::strlen (text) }, { lineEnd, 1 } };
    [[maybe_unused]] const auto written = ::writev (STDOUT_FILENO, parts, 2);
}

void* PlatformInterfaceStdLib::malloc (Index bytes) { return std::malloc (bytes); }
void* PlatformInterfaceStdLib::calloc (Index count, Index bytes) { return std::calloc (count, bytes); }

void* PlatformInterfaceStdLib::realloc (void* block, Index bytes)
{
    // The C library leaves realloc of zero bytes to the implementation. Here that case always
    // frees the block and returns null, so callers see one outcome.
    if (bytes == 0)
    {
        std::free (block);
        return nullptr;
    }
    return std::realloc (block, bytes);
}

void PlatformInterfaceStdLib::free (void* block) { std::free (block); }

void* PlatformInterfaceStdLib::memcpy (void* destination, const void* source, Index count)
{
    return std::memcpy (destination, source, count);
}

void* PlatformInterfaceStdLib::memmove (void* destination, const void* source, Index count)
{
    return std::memmove (destination, source, count);
}

void* PlatformInterfaceStdLib::memset (void* destination, int value, Index count)
{
    return std::memset (destination, value, count);
}

Index PlatformInterfaceStdLib::strlen (const char* text) { return std::strlen (text); }
int PlatformInterfaceStdLib::strcmp (const char* a, const char* b) { return std::strcmp (a, b); }
char* PlatformInterfaceStdLib::strcpy (char* destination, const char* source) { return std::strcpy (destination, source); }

// Every overload returns snprintf's count of the characters the full text needs, without its
// terminator, so a result of size or more means it was cut. For example, 1.5 formats as "1.500000"
// and returns 8; with size 4 the buffer holds "1.5".
int PlatformInterfaceStdLib::toString (char* buffer, Index size, double value) { return std::snprintf (buffer, size, "%f", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, int value) { return std::snprintf (buffer, size, "%d", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, unsigned int value) { return std::snprintf (buffer, size, "%u", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, long value) { return std::snprintf (buffer, size, "%ld", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, long long value) { return std::snprintf (buffer, size, "%lld", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, unsigned long value) { return std::snprintf (buffer, size, "%lu", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, unsigned long long value) { return std::snprintf (buffer, size, "%llu", value); }
int PlatformInterfaceStdLib::toString (char* buffer, Index size, const void* value) { return std::snprintf (buffer, size, "%p", value); }

void PlatformInterfaceStdLib::abort() { std::abort(); }

// Only outOfRange maps to std::out_of_range; any other code throws std::runtime_error with the
// same text.
void PlatformInterfaceStdLib::error (RuntimeError code, const char* text)
{
    if (code == RuntimeError::outOfRange)
        throw std::out_of_range (text);
    throw std::runtime_error (text);
}

// A failed check throws, unlike abort(), so a caller can catch it and carry on.
void PlatformInterfaceStdLib::assertTrue (bool condition, const char* text)
{
    if (! condition)
        throw std::runtime_error (text);
}

} // namespace Loom
