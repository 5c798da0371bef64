#pragma once

#include "String.h"

#include <cstddef>
#include <cstdint>

namespace Loom
{

// h = c + h * 65599 over the key's bytes (as signed chars) in 32 bits, zero-extended.
struct StringHasher
{
    static std::uint64_t hash (const char* text) noexcept;

    std::size_t operator() (const String& key) const noexcept { return static_cast<std::size_t> (hash (key.c_str())); }
    std::size_t operator() (const char* key) const noexcept { return static_cast<std::size_t> (hash (key)); }
};

} // namespace Loom
