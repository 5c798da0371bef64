#include "kesh/ClipShaper.h"

#include <algorithm>
#include <cmath>

namespace kesh
{

namespace
{
// Keeps the shelves' sums finite for infinite or absurdly large input; every curve is
// saturated long before this, so only the filters' memory of such a sample changes.
constexpr double largestInput = 1.0e300;

// Softness limited to 0..1, with NaN taken as 0, so no threshold can leave 0.5..1.
double limitedKnee (float knee) noexcept
{
    return knee > 0.0f ? std::min (static_cast<double> (knee), 1.0) : 0.0;
}

double withSignOf (double x, double magnitude) noexcept
{
    return x < 0.0 ? -magnitude : magnitude;
}

// Below the threshold a knee passes the sample; with no room above it, it clips hard; in between
// `above` bends the part past the threshold (given the overshoot and the room, 1 - t).
template <typename Above>
double kneeCurve (double x, double t, Above above) noexcept
{
    const double magnitude = std::abs (x);
    if (magnitude <= t)
        return x;

    const double d = 1.0 - t;
    if (d <= 1.0e-9)
        return withSignOf (x, 1.0);

    return withSignOf (x, above (magnitude - t, d));
}
} // namespace

void ClipShaper::prepare (double oversampledRate)
{
    pre = Biquad::lowShelf (oversampledRate, 150.0, 0.6, 6.0);
    post = Biquad::lowShelf (oversampledRate, 150.0, 0.6, -6.0);
    dc = DcBlocker::withCorner (2.0, oversampledRate);
}

double ClipShaper::exponentialKnee (double x, double t) noexcept
{
    return kneeCurve (x, t, [t] (double over, double d) { return t + d * (1.0 - std::exp (-over / d)); });
}

double ClipShaper::rationalKnee (double x, double t) noexcept
{
    return kneeCurve (x, t, [t] (double over, double d)
    {
        const double l = over / d;
        return t + d * l / (l + 1.0);
    });
}

double ClipShaper::process (double x) noexcept
{
    if (std::isnan (x))
        return 0.0;

    x = std::clamp (x, -largestInput, largestInput);
    const double k = limitedKnee (knee);
    double y;

    switch (mode)
    {
        case transformer:
            y = post.process (rationalKnee (pre.process (x), 1.0 - 0.5 * k));
            break;

        case diode:
            y = dc.process (exponentialKnee (x, x >= 0.0 ? 1.0 - 0.4 * k : 1.0 - 0.25 * k));
            break;

        default:
            y = exponentialKnee (x, 1.0 - 0.2920542156158621 * k);
            break;
    }

    return std::clamp (y, -1.0, 1.0);
}

void ClipShaper::snapToZero() noexcept
{
    pre.snapToZero();
    post.snapToZero();
    dc.snapToZero();
}

} // namespace kesh
