/*
 * Each designer rejects unusable arguments with the identity section, takes the angle cosine,
 * bandwidth term and shelf amplitude from design(), forms six raw coefficients and hands them to
 * normalised(), which divides by a0 so process() needs no a0. The two shelves share one shape and
 * differ only in the signs on their cosine terms.
 */
#include "kesh/Biquad.h"

#include <cmath>
#include <numbers>

namespace kesh
{

namespace
{
struct Design
{
    double cosW0, alpha, a;
};

bool isUsable (double sampleRate, double frequency, double q, double gainDb)
{
    // The corner must lie strictly below half the rate: at 48000 Hz anything from 24000 Hz up is
    // refused, which keeps sin(w0) positive and so alpha above zero.
    return std::isfinite (sampleRate) && sampleRate > 0.0
        && std::isfinite (frequency) && frequency > 0.0 && frequency < 0.5 * sampleRate
        && std::isfinite (q) && q > 0.0
        && std::isfinite (gainDb);
}

Design design (double sampleRate, double frequency, double q, double gainDb)
{
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    // A is the square root of the linear gain, 10^(gainDb/40): +6 dB gives A ≈ 1.41, and 0 dB
    // gives A = 1.
    return { std::cos (w0), std::sin (w0) / (2.0 * q), std::pow (10.0, gainDb / 40.0) };
}

Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Starts from a default section, so the filter states are cleared as well as the coefficients
    // set.
    Biquad s;
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
    return s;
}
} // namespace

Biquad Biquad::lowShelf (double sampleRate, double frequency, double q, double gainDb)
{
    if (! isUsable (sampleRate, frequency, q, gainDb))
        return {};

    const auto [c, alpha, A] = design (sampleRate, frequency, q, gainDb);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

    // With gainDb 0, A = 1 and each b equals its a, so a 0 dB shelf is the identity.
    return normalised (A * ((A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha),
                       2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                       A * ((A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha),
                       (A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha,
                       -2.0 * ((A - 1.0) + (A + 1.0) * c),
                       (A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha);
}

Biquad Biquad::highShelf (double sampleRate, double frequency, double q, double gainDb)
{
    if (! isUsable (sampleRate, frequency, q, gainDb))
        return {};

    const auto [c, alpha, A] = design (sampleRate, frequency, q, gainDb);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

    return normalised (A * ((A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                       A * ((A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha),
                       (A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha,
                       2.0 * ((A - 1.0) - (A + 1.0) * c),
                       (A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha);
}

Biquad Biquad::highPass (double sampleRate, double frequency, double q)
{
    if (! isUsable (sampleRate, frequency, q, 0.0))
        return {};

    const auto d = design (sampleRate, frequency, q, 0.0);

    // b0 + b1 + b2 = 0 here, so the gain at DC is exactly zero.
    return normalised ((1.0 + d.cosW0) / 2.0,
                       -(1.0 + d.cosW0),
                       (1.0 + d.cosW0) / 2.0,
                       1.0 + d.alpha,
                       -2.0 * d.cosW0,
                       1.0 - d.alpha);
}

} // namespace kesh
