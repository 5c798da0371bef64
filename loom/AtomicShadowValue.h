#pragma once

#include "Types.h"

#include <atomic>

namespace Loom
{

// A parameter's last known value, read and written from several threads at once.
struct AtomicShadowValue
{
    AtomicShadowValue() noexcept = default;
    AtomicShadowValue (const AtomicShadowValue&) = delete;
    AtomicShadowValue& operator= (const AtomicShadowValue&) = delete;

    ParameterValue load() const noexcept { return value.load(); }
    void store (ParameterValue newValue) noexcept { value.exchange (newValue); }

    std::atomic<ParameterValue> value { 0.0 };
};

static_assert (std::atomic<ParameterValue>::is_always_lock_free);

} // namespace Loom
