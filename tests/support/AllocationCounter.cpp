/*
 * Counts heap allocations per thread by defining malloc, calloc and realloc in the executable;
 * each notes the requested size, then forwards to glibc's __libc_ function. Under ASan, TSan or
 * without glibc these definitions are left out, and isAvailable reports false.
 * ScopedAllocationCount takes the thread's running totals when constructed and reports the
 * difference since then.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || ! defined(__GLIBC__)
 #define TAVRINEL_COUNT_ALLOCATIONS 0
#else
 #define TAVRINEL_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Plain thread-locals need no construction, so they are safe inside malloc itself.
thread_local std::size_t threadCalls = 0;
thread_local std::size_t threadBytes = 0;
thread_local std::size_t threadLargest = 0;

// Only the replaced functions call it, so it goes unused when counting is off.
[[maybe_unused]] void note (std::size_t bytes) noexcept
{
    ++threadCalls;
    threadBytes += bytes;
    threadLargest = std::max (threadLargest, bytes);
}
} // namespace

#if TAVRINEL_COUNT_ALLOCATIONS
// The executable's definitions stand in for the C library's, which stay reachable under these names.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size) noexcept
{
    note (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    note (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    note (size);
    return __libc_realloc (pointer, size);
}
}
#endif

namespace TestSupport
{

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : start { threadCalls, threadBytes, 0 }
{
    // The largest request cannot be taken as a difference, so it is reset instead; a later scope
    // on the same thread resets it for an earlier one too.
    threadLargest = 0;
}

AllocationCount ScopedAllocationCount::get() const noexcept
{
    // Calls and bytes are differences from the start; the totals are thread_local, so other
    // threads' allocations never appear.
    return { threadCalls - start.calls, threadBytes - start.bytes, threadLargest };
}

bool ScopedAllocationCount::isAvailable() noexcept
{
    return TAVRINEL_COUNT_ALLOCATIONS != 0;
}

} // namespace TestSupport
