#include "StringHasher.h"

namespace Loom
{

std::uint64_t StringHasher::hash (const char* text) noexcept
{
    std::uint32_t h = 0;
    if (text == nullptr)
        return 0;
    // Bytes enter sign-extended on every platform, whatever the signedness of plain char.
    for (auto* p = text; *p != 0; ++p)
        h = static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*p))) + h * 65599u;
    return h;
}

} // namespace Loom
