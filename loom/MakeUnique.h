#pragma once

#include "UniquePtr.h"

#include <utility>

namespace Loom
{

// A new object under the runtime's own owning pointer; throws std::bad_alloc when it cannot be
// made (a single-producer queue also throws when its first block cannot be allocated).
template <typename T, typename... Args>
UniquePtr<T> make_unique (Args&&... args)
{
    return UniquePtr<T> (new T (std::forward<Args> (args)...));
}

} // namespace Loom
