#pragma once

#include "PlatformInterface.h"

namespace Loom
{

// Maps every platform operation onto the standard library and standard output.
class PlatformInterfaceStdLib : public PlatformInterface
{
public:
    constexpr PlatformInterfaceStdLib() noexcept = default;
    ~PlatformInterfaceStdLib() override = default;

    void printMessage (const char* text) override;
    // Writes straight to the output descriptor: the list accessors call this from audio code,
    // where the stream's buffering could allocate or lock.
    void printErrorMessage (const char* text) override;

    void* malloc (Index bytes) override;
    void* calloc (Index count, Index bytes) override;
    void* realloc (void* block, Index bytes) override;
    void free (void* block) override;

    void* memcpy (void* destination, const void* source, Index count) override;
    void* memmove (void* destination, const void* source, Index count) override;
    void* memset (void* destination, int value, Index count) override;

    Index strlen (const char* text) override;
    int strcmp (const char* a, const char* b) override;
    char* strcpy (char* destination, const char* source) override;

    int toString (char* buffer, Index size, double value) override;
    int toString (char* buffer, Index size, int value) override;
    int toString (char* buffer, Index size, unsigned int value) override;
    int toString (char* buffer, Index size, long value) override;
    int toString (char* buffer, Index size, long long value) override;
    int toString (char* buffer, Index size, unsigned long value) override;
    int toString (char* buffer, Index size, unsigned long long value) override;
    int toString (char* buffer, Index size, const void* value) override;

    void abort() override;
    void error (RuntimeError code, const char* text) override;
    void assertTrue (bool condition, const char* text) override;
};

} // namespace Loom
