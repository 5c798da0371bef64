#include "kesh/DcBlocker.h"

#include <numbers>

namespace kesh
{

DcBlocker DcBlocker::withCorner (double cornerHz, double sampleRate)
{
    DcBlocker b;

    // A corner or rate that is not positive would give r >= 1, an unstable integrator.
    if (! (cornerHz > 0.0 && sampleRate > 0.0 && std::isfinite (sampleRate)))
        return b;

    b.r = std::exp (-2.0 * std::numbers::pi * cornerHz / sampleRate);
    return b;
}

} // namespace kesh
