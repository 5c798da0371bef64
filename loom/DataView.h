#pragma once

#include "Types.h"

#include <cstdint>

namespace Loom
{

// A reference-counted view on one data reference (not owned). Acquire adds a holder; release
// removes one and deletes the view when none is left, so views are always made with new.
template <typename T, typename RefType>
class DataView
{
public:
    explicit DataView (RefType* ref) noexcept : reference (ref) {}
    virtual ~DataView() = default;

    DataView (const DataView&) = delete;
    DataView& operator= (const DataView&) = delete;

    virtual void updateCachedSize() = 0;
    virtual DataView* allocateIfNeeded() = 0;
    virtual void setSize (Index frames) = 0;
    virtual void setChannels (Index channels) = 0;

    void acquire() noexcept { ++refCount; }

    void release() noexcept
    {
        if (--refCount <= 0)
            delete this;
    }

    std::int32_t getRefCount() const noexcept { return refCount; }
    Index getSize() const noexcept { return frameCount; }
    RefType* getDataRef() const noexcept { return reference; }

protected:
    std::int32_t refCount = 0;
    Index frameCount = 0;
    RefType* reference = nullptr;
};

} // namespace Loom
