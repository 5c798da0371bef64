#pragma once

#include "kesh/Biquad.h"
#include "kesh/DcBlocker.h"

namespace kesh
{

/** One channel of the output clipper: a soft knee below 0 dBFS in one of three characters,
    one oversampled sample at a time, in double precision.

    A new shaper has identity shelves, a DC blocker with r = 0.9999, the Digital character and
    a softness of 0.5. prepare() designs the filters for the oversampled rate and clears their
    states; it leaves the character and the softness alone.
*/
struct ClipShaper
{
    enum Mode : int
    {
        digital = 0,
        transformer = 1,
        diode = 2
    };

    Biquad pre;                     // +6 dB low shelf before the Transformer knee
    Biquad post;                    // the matching cut after it
    DcBlocker dc { 0.9999 };        // removes the offset the asymmetric Diode knee leaves
    int mode = digital;             // any value other than transformer or diode acts as digital
    float knee = 0.5f;              // softness 0..1

    void prepare (double oversampledRate);

    /** Shapes one sample; the result always lies within -1..1. A NaN gives 0 and leaves
        the filter states untouched. */
    double process (double x) noexcept;

    /** Clears filter states too small to matter, so they never decay through denormals. */
    void snapToZero() noexcept;

    /** Identity up to the threshold t (0 < t <= 1), then an exponential approach to +-1
        with slope 1 at t. */
    static double exponentialKnee (double x, double t) noexcept;

    /** Identity up to the threshold t (0 < t <= 1), then a rational approach to +-1. */
    static double rationalKnee (double x, double t) noexcept;
};

} // namespace kesh
