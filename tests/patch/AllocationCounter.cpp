/*
 * Counts heap acquisitions per thread by defining malloc, calloc and realloc in the executable on
 * glibc builds without ASan or TSan; each bumps a thread_local tally while counting is on, then
 * forwards to glibc's __libc_ entry points. The constructor zeroes the tally and starts counting,
 * the destructor stops it, and count reads it, so counters alive together on one thread share one
 * tally. free is not wrapped.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizer runtimes supply their own allocator, so no replacements are built and isAvailable
 // reports false.
 #define PATCH_TEST_COUNT_ALLOCATIONS 0
#elif defined(__GLIBC__)
 #define PATCH_TEST_COUNT_ALLOCATIONS 1
#else
 #define PATCH_TEST_COUNT_ALLOCATIONS 0
#endif

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
}

#if PATCH_TEST_COUNT_ALLOCATIONS
// The executable's definitions stand in for the C library's, which stay reachable under these names.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t bytes) noexcept
{
    if (counting)
        ++allocations;
    return __libc_malloc (bytes);
}

void* calloc (std::size_t count, std::size_t bytes) noexcept
{
    if (counting)
        ++allocations;
    return __libc_calloc (count, bytes);
}

void* realloc (void* block, std::size_t bytes) noexcept
{
    // Every realloc counts as one, whatever the block or size.
    if (counting)
        ++allocations;
    return __libc_realloc (block, bytes);
}
}
#endif

namespace PatchTest
{

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

long AllocationCounter::count() const
{
    return allocations;
}

bool AllocationCounter::isAvailable()
{
    return PATCH_TEST_COUNT_ALLOCATIONS != 0;
}

} // namespace PatchTest
