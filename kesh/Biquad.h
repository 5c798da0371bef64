#pragma once

#include <cmath>

namespace kesh
{

/** One second-order section in transposed direct form II, in double precision.

    The coefficients are already divided by a0. A default section is the identity.
    The designers follow the Audio EQ Cookbook for the given rate; arguments that
    cannot describe a filter (non-positive rate or Q, a corner outside 0..Nyquist,
    a non-finite gain) give the identity rather than NaN coefficients.
*/
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    static Biquad lowShelf (double sampleRate, double frequency, double q, double gainDb);
    static Biquad highShelf (double sampleRate, double frequency, double q, double gainDb);
    static Biquad highPass (double sampleRate, double frequency, double q);

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { z1 = z2 = 0.0; }

    /** Clears states too small to matter, so they never decay through denormals. */
    void snapToZero() noexcept
    {
        if (std::abs (z1) < 1.0e-30) z1 = 0.0;
        if (std::abs (z2) < 1.0e-30) z2 = 0.0;
    }
};

} // namespace kesh
