#pragma once

#include <memory>

namespace Loom
{

// Objects that must be released through their own destroy() (patchers) are released that way;
// everything else is deleted.
template <typename T>
struct default_delete
{
    constexpr default_delete() noexcept = default;

    template <typename U>
    default_delete (const default_delete<U>&) noexcept {}

    // So a standard owning pointer can be handed over.
    template <typename U>
    default_delete (const std::default_delete<U>&) noexcept {}

    void operator() (T* object) const
    {
        if (object == nullptr)
            return;

        if constexpr (requires { object->destroy(); })
            object->destroy();
        else
            delete object;
    }
};

template <typename T>
using UniquePtr = std::unique_ptr<T, default_delete<T>>;

} // namespace Loom
