/*
 * Declares listbase, a growable list of trivially copyable elements whose bytes live in storage
 * from the platform's malloc. Each copy, move and erase works on raw bytes through the platform's
 * memcpy, memmove and free. Growth allocates new storage before releasing the old. storage is null
 * exactly when capacity is 0, and count never exceeds capacity.
 */
#pragma once

#include "Platform.h"
#include "Types.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace Loom
{

// The runtime's numeric list: storage from the platform, capacity in steps of 8 elements,
// bounds-tested element access that falls back to a spare element.
template <typename T>
class listbase
{
    // Elements are never constructed or destroyed, only copied as bytes into malloc'd storage, so
    // only trivially copyable types fit.
    static_assert (std::is_trivially_copyable_v<T>, "list elements are copied bytewise");

public:
    listbase() noexcept = default;

    listbase (std::initializer_list<T> values)
    {
        assignFrom (values.begin(), static_cast<Index> (values.size()));
    }

    // A copy gets (n - n mod 8) + 8 elements of room, an empty copy none.
    listbase (const listbase& other)
    {
        // An empty source allocates nothing, leaving storage null and capacity 0.
        if (other.count > 0)
        {
            allocateStorage (roundedCapacity (other.count));
            copyElements (storage, other.storage, other.count);
            count = other.count;
        }
    }

    listbase (listbase&& other) noexcept
        : count (std::exchange (other.count, 0)),
          storage (std::exchange (other.storage, nullptr)),
          capacity (std::exchange (other.capacity, 0))
    {
    }

    // The target keeps its storage when it is large enough; otherwise it regrows without copying.
    listbase& operator= (const listbase& other)
    {
        if (this != &other)
            assignFrom (other.storage, other.count);
        return *this;
    }

    // The target's own storage is released before it takes over the other's.
    listbase& operator= (listbase&& other) noexcept
    {
        if (this != &other)
        {
            freeStorage();
            count = std::exchange (other.count, 0);
            storage = std::exchange (other.storage, nullptr);
            capacity = std::exchange (other.capacity, 0);
        }
        return *this;
    }

    ~listbase() { freeStorage(); }

    Index size() const noexcept { return count; }
    Index length() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    Index getCapacity() const noexcept { return capacity; }
    T* data() noexcept { return storage; }
    const T* data() const noexcept { return storage; }
    T* begin() noexcept { return storage; }
    T* end() noexcept { return storage + count; }
    const T* begin() const noexcept { return storage; }
    const T* end() const noexcept { return storage + count; }

    // Out of range: "list index out of range" once per process, then the spare element set to 0.
    T& operator[] (Index position) noexcept
    {
        // A write through an out-of-range reference lands in spare and is wiped by the next
        // out-of-range access.
        if (position < count)
            return storage[position];
        return outOfRange();
    }

    const T& operator[] (Index position) const noexcept
    {
        if (position < count)
            return storage[position];
        return outOfRange();
    }

    // Growth happens only when full, keeping the old contents. For example, count 8 at capacity 8
    // grows to roundedCapacity (9), which is 16.
    void push (T value)
    {
        if (capacity < count + 1)
            grow (roundedCapacity (count + 1), true);
        storage[count++] = value;
    }

    // Empties the list and keeps its storage.
    void clear() noexcept { count = 0; }

    // Removes deleteCount elements from start and returns them as a new list.
    listbase splice (Index start, Index deleteCount)
    {
        // removed grows by push, so this can allocate and throw even though erase cannot.
        listbase removed;
        const auto [first, n] = clampRange (start, deleteCount);
        for (Index i = 0; i < n; ++i)
            removed.push (storage[first + i]);
        erase (first, n);
        return removed;
    }

    // As splice without building the removed list: never allocates.
    void erase (Index start, Index deleteCount) noexcept
    {
        const auto [first, n] = clampRange (start, deleteCount);
        if (n == 0)
            return;
        // For example, count 5, first 1 and n 2 give tail 2, so elements 3 and 4 move down to 1
        // and 2.
        const Index tail = count - first - n;
        if (tail > 0)
            Platform::instance()->memmove (storage + first, storage + first + n, tail * sizeof (T));
        count -= n;
    }

private:
    // This always yields the next multiple of 8 above needed, never needed itself: 1 gives 8, 8
    // gives 16 and 9 gives 16.
    static Index roundedCapacity (Index needed) noexcept { return needed - needed % 8 + 8; }

    std::pair<Index, Index> clampRange (Index start, Index deleteCount) const noexcept
    {
        // A start past the end clamps to count, so nothing is removed. For example, count 5, start
        // 3 and deleteCount 10 give first 3 and n 2.
        const Index first = start < count ? start : count;
        const Index available = count - first;
        return { first, deleteCount < available ? deleteCount : available };
    }

    T& outOfRange() const noexcept
    {
        Platform::instance()->reportListIndexError();
        // The spare is reset on each report, so a caller reading out of range sees 0 rather than
        // an earlier stray write.
        spare = T {};
        return spare;
    }

    void assignFrom (const T* source, Index n)
    {
        // Existing storage is reused whenever it is large enough. Otherwise grow drops the old
        // contents, which are about to be overwritten anyway.
        if (capacity < n)
            grow (roundedCapacity (n), false);
        if (n > 0)
            copyElements (storage, source, n);
        count = n;
    }

    void grow (Index newCapacity, bool keepContents)
    {
        // The new block is allocated before the old one is freed, so a bad_alloc leaves the list
        // unchanged.
        auto* newStorage = allocateElements (newCapacity);
        if (keepContents && count > 0)
            copyElements (newStorage, storage, count);
        freeStorage();
        storage = newStorage;
        capacity = newCapacity;
    }

    void allocateStorage (Index newCapacity)
    {
        storage = allocateElements (newCapacity);
        capacity = newCapacity;
    }

    static T* allocateElements (Index n)
    {
        auto* block = static_cast<T*> (Platform::instance()->malloc (n * sizeof (T)));
        // A null from the platform becomes std::bad_alloc, so storage is never set to null with a
        // nonzero capacity.
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }

    // capacity is zeroed along with storage, so a freed list never claims room it does not have.
    void freeStorage() noexcept
    {
        if (storage != nullptr)
            Platform::instance()->free (storage);
        storage = nullptr;
        capacity = 0;
    }

    static void copyElements (T* destination, const T* source, Index n) noexcept
    {
        Platform::instance()->memcpy (destination, source, n * sizeof (T));
    }

    Index count = 0;
    T* storage = nullptr;
    Index capacity = 0;
    mutable T spare {};
};


} // namespace Loom
