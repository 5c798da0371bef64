/*
 * An interface that reports how many probing channels an output index has.
 */
#pragma once

#include <cstdint>

namespace Loom
{

class ProbingInterface
{
public:
    virtual ~ProbingInterface() = default;

    virtual std::int64_t getProbingChannels (std::uint32_t outputIndex) const = 0;
};

} // namespace Loom
