#pragma once

#include "RuntimeError.h"
#include "Types.h"

#include <atomic>

namespace Loom
{

// The one door through which the runtime and the patch reach memory, text, formatting,
// console output and fatal errors.
class PlatformInterface
{
public:
    constexpr PlatformInterface() noexcept = default;
    virtual ~PlatformInterface() = default;

    PlatformInterface (const PlatformInterface&) = delete;
    PlatformInterface& operator= (const PlatformInterface&) = delete;

    virtual void printMessage (const char* text) = 0;
    virtual void printErrorMessage (const char* text) { printMessage (text); }

    virtual void* malloc (Index bytes) = 0;
    virtual void* calloc (Index count, Index bytes) = 0;
    virtual void* realloc (void* block, Index bytes) = 0;
    virtual void free (void* block) = 0;

    virtual void* memcpy (void* destination, const void* source, Index count) = 0;
    virtual void* memmove (void* destination, const void* source, Index count) = 0;
    virtual void* memset (void* destination, int value, Index count) = 0;

    virtual Index strlen (const char* text) = 0;
    virtual int strcmp (const char* a, const char* b) = 0;
    virtual char* strcpy (char* destination, const char* source) = 0;

    virtual int toString (char* buffer, Index size, double value) = 0;
    virtual int toString (char* buffer, Index size, int value) = 0;
    virtual int toString (char* buffer, Index size, unsigned int value) = 0;
    virtual int toString (char* buffer, Index size, long value) = 0;
    virtual int toString (char* buffer, Index size, long long value) = 0;
    virtual int toString (char* buffer, Index size, unsigned long value) = 0;
    virtual int toString (char* buffer, Index size, unsigned long long value) = 0;
    virtual int toString (char* buffer, Index size, const void* value) = 0;

    virtual void abort() = 0;
    virtual void error (RuntimeError code, const char* text) = 0;
    virtual void assertTrue (bool condition, const char* text) = 0;

    // Prints "list index out of range" through printErrorMessage, the first time only.
    // Safe to call from the audio thread with the standard-library platform: it neither
    // allocates nor locks.
    void reportListIndexError();

    std::atomic<bool> listIndexErrorReported { false };
};

} // namespace Loom
