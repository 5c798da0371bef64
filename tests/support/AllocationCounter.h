#pragma once

#include <cstddef>

namespace TestSupport
{

// Heap allocations (malloc, calloc, realloc, and so every operator new) made by one thread.
struct AllocationCount
{
    std::size_t calls = 0;
    std::size_t bytes = 0;
    std::size_t largest = 0;
};

// Counts the allocations the constructing thread makes while it lives. A test binary that links
// tavrinel_alloc_counter replaces the malloc family with counting forwards to glibc's own; under the
// sanitizers, which own the allocator, nothing is replaced and isAvailable() is false.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;

    AllocationCount get() const noexcept;

    static bool isAvailable() noexcept;

private:
    AllocationCount start;
};

} // namespace TestSupport
