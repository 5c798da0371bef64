#pragma once

#include <loom/Types.h>

#include <cmath>

namespace Loom
{

// The overdrive's per-sample arithmetic, free of any patch part so tests can call it directly:
// the input scaled by 0.13, bent by the curve 1 - (1 - |u|)^E with its sign restored, times the
// post gain and the wet gain, plus the input times the dry gain.
struct OverdriveKernel
{
    static constexpr double inputScale = 0.13;
    static constexpr double magnitudeFloor = 1e-10;   // keeps the logarithm finite when |u| >= 1

    // One channel's settings.
    struct Settings
    {
        double dry = 0.0;
        double wet = 0.0;
        double exponent = 0.0;
        double post = 0.0;
    };

    // 0 at 0, -1 below it, 1 otherwise (NaN too).
    static double sign (double u) noexcept
    {
        return u == 0.0 ? 0.0 : (u < 0.0 ? -1.0 : 1.0);
    }

    // max (1e-10, 1 - |u|); NaN lands on the floor.
    static double magnitude (double u, double s) noexcept
    {
        const auto m = 1.0 - u * s;
        return magnitudeFloor < m ? m : magnitudeFloor;
    }

    // 1 - p limited to [0, 1], with the sign restored.
    static double bend (double p, double s) noexcept
    {
        auto y = 1.0 - p;
        y = y > 1.0 ? 1.0 : (0.0 < y ? y : 0.0);
        return y * s;
    }

    // The curve in its plain form: m to the power E as exp (ln (m) x E).
    static double curve (double u, double exponent) noexcept
    {
        const auto s = sign (u);
        return bend (std::exp (std::log (magnitude (u, s)) * exponent), s);
    }

    // The curve for E = 10, the only exponent the patch ever sets: m^10 by squaring agrees with
    // the plain form to a few units in the last place and costs four multiplications.
    static double curveExponentTen (double u) noexcept
    {
        const auto s = sign (u);
        const auto m = magnitude (u, s);
        const auto m2 = m * m;
        const auto m4 = m2 * m2;
        const auto m8 = m4 * m4;
        return bend (m8 * m2, s);
    }

    // The output for one input sample, in the stage's order of operations.
    static double blend (double x, double c, const Settings& settings) noexcept
    {
        auto w = c * settings.post;
        w = w * settings.wet;
        return w + x * settings.dry;
    }

    static double sample (double x, const Settings& settings) noexcept
    {
        return blend (x, curve (x * inputScale, settings.exponent), settings);
    }

    // One channel in the plain form, for any exponent.
    static void processChannel (const double* in, double* out, Index frames, const Settings& settings) noexcept
    {
        for (Index i = 0; i < frames; ++i)
            out[i] = sample (in[i], settings);
    }

    // Both channels side by side with exponent 10 on both, which keeps two independent chains in
    // flight; in place is fine. The settings are copied so the outputs cannot alias them.
    static void processStereoExponentTen (const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                                          Index frames, const Settings& left, const Settings& right) noexcept
    {
        const auto l = left;
        const auto r = right;

        for (Index i = 0; i < frames; ++i)
        {
            const auto xl = inLeft[i];
            const auto xr = inRight[i];
            const auto yl = blend (xl, curveExponentTen (xl * inputScale), l);
            const auto yr = blend (xr, curveExponentTen (xr * inputScale), r);
            outLeft[i] = yl;
            outRight[i] = yr;
        }
    }

    // The stage's block: the squaring form when both exponents are 10, the plain form otherwise.
    static void processStereo (const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                               Index frames, const Settings& left, const Settings& right) noexcept
    {
        if (left.exponent == 10.0 && right.exponent == 10.0)
        {
            processStereoExponentTen (inLeft, inRight, outLeft, outRight, frames, left, right);
            return;
        }

        processChannel (inLeft, outLeft, frames, left);
        processChannel (inRight, outRight, frames, right);
    }
};

} // namespace Loom
