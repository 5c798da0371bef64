#pragma once

namespace PatchTest
{

// Counts heap allocations (malloc, calloc, realloc and everything built on them) made by this
// thread while a scope is alive. Unavailable under sanitizers, which own the allocator.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    long count() const;

    static bool isAvailable();
};

} // namespace PatchTest
