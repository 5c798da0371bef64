/*
 * Holds the equal-power fill constants that initialize sets; fillStep derives each step from them,
 * and process only advances the block clock.
 */
#include "Subpatcher_42.h"

#include <cmath>

namespace Loom
{

void TavrinelPatch::Subpatcher_42::initialize()
{
    fillCount = 513;
    counterOffset = 1.0;
    subtrahend = 1.0;
    splitLow = 0.0;
    splitHigh = 256.0;
    reflectionPoint = 512.0;
    factor = 0.003906;   // as typed, not 1/256
}

void TavrinelPatch::Subpatcher_42::process (const SampleValue* const*, Index, SampleValue* const*, Index, Index frames)
{
    beginBlock (frames);
}

TavrinelPatch::Subpatcher_42::FillStep TavrinelPatch::Subpatcher_42::fillStep (Index i) const noexcept
{
    // i = 256 gives t = 256 and a value of about 1; i = 300 gives t = 212; i = 0 and i = 512 both
    // give 0.
    const auto m = static_cast<double> (i) + counterOffset - subtrahend;
    const auto t = m >= splitLow && m <= splitHigh ? m : reflectionPoint - m;
    const auto x = t * factor;
    return { m, x > 0.0 ? std::sqrt (x) : 0.0 };
}

} // namespace Loom
