#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The arithmetic of the patch's control objects: small pure functions, so tests can call them directly.
namespace Loom::ControlMath
{

// The integer nearest to d, halves away from zero; NaN stays NaN.
inline double roundHalfAwayFromZero (double d) noexcept
{
    const auto magnitude = std::abs (d);
    const auto up = std::ceil (magnitude);
    const auto nearest = up - magnitude > 0.5 ? up - 1.0 : up;
    return d < 0.0 ? -nearest : nearest;
}

// What a number box shows for v: format 6 passes values unchanged, formats 0 to 5 truncate.
inline double numberBoxShown (double v, std::int64_t format) noexcept
{
    return format == 6 ? v : std::trunc (v);
}

// The format a "format" message sets: 6 above 6, else the value floored at 0 and truncated (NaN gives 0).
inline std::int64_t numberBoxFormat (double x) noexcept
{
    if (x > 6.0)
        return 6;
    return static_cast<std::int64_t> (std::trunc (std::max (0.0, x)));
}

// A dial's output for a position on its 0..128 scale: 0..156 in whole steps.
inline double dialOutput (double position) noexcept
{
    return roundHalfAwayFromZero (position * 0.0078125 * 156.0);
}

// The position a number sent to a dial from a message box arrives at (157, not 156, by design).
inline double dialPositionFromInput (double v) noexcept
{
    return (v > 157.0 ? 1.0 : std::max (0.0, v) / 157.0) * 128.0;
}

// The top level's scale objects: output low + (x - input low) / input span x output span.
inline double scaleLinear (double x, double inLow, double inHigh, double outLow, double outHigh) noexcept
{
    return outLow + (x - inLow) / (inHigh - inLow) * (outHigh - outLow);
}

// The stages' scale objects take the reciprocal of the input span first.
inline double scaleByReciprocal (double x, double inLow, double inHigh, double outLow, double outHigh) noexcept
{
    return (x - inLow) * (1.0 / (inHigh - inLow)) * (outHigh - outLow) + outLow;
}

inline double decibelsToGain (double db) noexcept
{
    return std::pow (10.0, db * 0.05);
}

} // namespace Loom::ControlMath
