#pragma once

#include <utility>

namespace Loom
{

// Owning pointer whose deleter is fixed where the object is handed over, so the type may be
// incomplete wherever the holder is merely stored or destroyed.
template <typename T>
class HolderPtr
{
public:
    HolderPtr() noexcept = default;

    explicit HolderPtr (T* object) noexcept
        : ptr (object), destroyFn (object != nullptr ? &deleteObject : nullptr)
    {
    }

    // With a deleter of the owner's choosing.
    HolderPtr (T* object, void (*destroy) (T*)) noexcept
        : ptr (object), destroyFn (object != nullptr ? destroy : nullptr)
    {
    }

    HolderPtr (HolderPtr&& other) noexcept
        : ptr (std::exchange (other.ptr, nullptr)), destroyFn (std::exchange (other.destroyFn, nullptr))
    {
    }

    HolderPtr& operator= (HolderPtr&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ptr = std::exchange (other.ptr, nullptr);
            destroyFn = std::exchange (other.destroyFn, nullptr);
        }
        return *this;
    }

    HolderPtr (const HolderPtr&) = delete;
    HolderPtr& operator= (const HolderPtr&) = delete;

    ~HolderPtr() { reset(); }

    void reset() noexcept
    {
        if (ptr != nullptr && destroyFn != nullptr)
            destroyFn (ptr);
        ptr = nullptr;
        destroyFn = nullptr;
    }

    T* release() noexcept
    {
        destroyFn = nullptr;
        return std::exchange (ptr, nullptr);
    }

    T* get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

private:
    // Deletes through the virtual destructor.
    static void deleteObject (T* object) { delete object; }

    T* ptr = nullptr;
    void (*destroyFn) (T*) = nullptr;
};

} // namespace Loom
