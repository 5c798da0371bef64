/*
 * Owns one zeroed block from the platform allocator and frees it on destruction, on
 * move-assignment and on each allocate call. A move passes the block pointer across, and the
 * source keeps no block.
 */
#include "MultiDataRef.h"

#include "Platform.h"

#include <new>
#include <utility>

namespace Loom
{

MultiDataRef::~MultiDataRef()
{
    release();
}

MultiDataRef::MultiDataRef (MultiDataRef&& other) noexcept
    : block (std::exchange (other.block, nullptr)), count (other.count)
{
}

MultiDataRef& MultiDataRef::operator= (MultiDataRef&& other) noexcept
{
    if (this != &other)
    {
        release();
        block = std::exchange (other.block, nullptr);
        count = other.count;
    }
    return *this;
}

void MultiDataRef::allocate (Index entries, Index entryBytes)
{
    release();
    // Zero entries or zero-byte entries leave the reference empty with count 0, and nothing is
    // allocated.
    if (entries == 0 || entryBytes == 0)
        return;
    block = Platform::instance()->calloc (entries, entryBytes);
    if (block == nullptr)
        throw std::bad_alloc();
    count = entries;
}

void MultiDataRef::release() noexcept
{
    if (block != nullptr)
        Platform::instance()->free (block);
    block = nullptr;
    count = 0;
}

} // namespace Loom
