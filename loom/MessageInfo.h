#pragma once

#include <cstdint>

namespace Loom
{

// Describes one message a patcher understands.
struct MessageInfo
{
    const char* text = "";
    std::int32_t kind = 2;
};

// What a patcher without messages answers for every index.
inline constexpr MessageInfo NullMessageInfo { "", 2 };

} // namespace Loom
