#pragma once

#include "ControlMath.h"

#include <cstdint>

namespace Loom
{

// A number box: stores what it shows. The owning part sends "valout" and passes the shown value on.
struct NumberBox
{
    double value = 0.0;
    std::int64_t format = 6;

    double show (double v) noexcept
    {
        value = ControlMath::numberBoxShown (v, format);
        return value;
    }

    void setFormat (double x) noexcept { format = ControlMath::numberBoxFormat (x); }
};

} // namespace Loom
