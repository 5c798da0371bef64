#pragma once

#include <cmath>

namespace kesh
{

/** A one-pole DC blocker in double precision: y = (x - x1) + r * y1. */
struct DcBlocker
{
    double r = 0.9995;
    double x1 = 0.0, y1 = 0.0;

    /** A blocker with cleared states whose corner sits at cornerHz for the given rate:
        r = exp(-2 pi fc / fs). A corner or rate that is not positive keeps the default r. */
    static DcBlocker withCorner (double cornerHz, double sampleRate);

    double process (double x) noexcept
    {
        const double y = (x - x1) + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = 0.0; }

    /** Clears a feedback state too small to matter, so it never decays through denormals. */
    void snapToZero() noexcept
    {
        if (std::abs (y1) < 1.0e-30)
            y1 = 0.0;
    }
};

} // namespace kesh
