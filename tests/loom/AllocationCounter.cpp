#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>

// glibc's own entry points, so the counting versions below can pass every request on.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
// Plain thread-local counters need no construction, so they are safe inside malloc itself.
thread_local std::size_t threadCalls = 0;
thread_local std::size_t threadBytes = 0;
thread_local std::size_t threadLargest = 0;

void note (std::size_t bytes) noexcept
{
    ++threadCalls;
    threadBytes += bytes;
    threadLargest = std::max (threadLargest, bytes);
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    note (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    note (count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    note (size);
    return __libc_realloc (pointer, size);
}

namespace LoomTest
{

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : start { threadCalls, threadBytes, 0 }
{
    threadLargest = 0;
}

AllocationCount ScopedAllocationCount::get() const noexcept
{
    return { threadCalls - start.calls, threadBytes - start.bytes, threadLargest };
}

} // namespace LoomTest
