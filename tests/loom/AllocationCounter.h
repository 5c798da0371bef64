#pragma once

#include <cstddef>

namespace LoomTest
{

// Heap allocations (malloc, calloc, realloc and so every operator new) made by one thread.
struct AllocationCount
{
    std::size_t calls = 0;
    std::size_t bytes = 0;
    std::size_t largest = 0;
};

// Counts the allocations the constructing thread makes while it lives. Any test binary that
// links AllocationCounter.cpp counts every allocation of every thread.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;

    AllocationCount get() const noexcept;

private:
    AllocationCount start;
};

} // namespace LoomTest
