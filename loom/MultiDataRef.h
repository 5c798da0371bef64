#pragma once

#include "Types.h"

namespace Loom
{

// A group of data references held in one platform-allocated block; nothing in this system makes one.
class MultiDataRef
{
public:
    MultiDataRef() noexcept = default;
    ~MultiDataRef();

    // The new reference takes over the block; the source keeps none.
    MultiDataRef (MultiDataRef&& other) noexcept;
    MultiDataRef& operator= (MultiDataRef&& other) noexcept;

    MultiDataRef (const MultiDataRef&) = delete;
    MultiDataRef& operator= (const MultiDataRef&) = delete;

    // Allocates room for count entries of entryBytes each (zeroed), dropping any previous block.
    void allocate (Index count, Index entryBytes);

    void* getBlock() const noexcept { return block; }
    Index getCount() const noexcept { return count; }

private:
    void release() noexcept;

    void* block = nullptr;
    Index count = 0;
};

} // namespace Loom
