#pragma once

#include <cmath>

namespace Loom
{

// One third-order Butterworth crossover filter: a lowpass and a sign-inverted highpass over one
// shared input history. The two outputs sum to an allpass. The arithmetic keeps a fixed
// evaluation order so results are reproducible bit for bit.
struct CrossoverKernel
{
    struct Outputs
    {
        double low;
        double negatedHigh;
    };

    // Coefficients of the prototype (poles -1 and -0.5 +- j 0.866...) mapped by the prewarped
    // bilinear transform; the denominator is 1 - p1 z^-1 + p2 z^-2 - p3 z^-3.
    struct Coefficients
    {
        double p1 = 0.0, p2 = 0.0, p3 = 0.0;
        double gL = 0.0, gH = 0.0;
    };

    static constexpr double pi = 3.141592653589793;
    static constexpr double halfRootThree = 0.866025403784;   // to 12 decimals, as designed

    // Frequencies outside [1 Hz, rate/2] are clamped; one that is not a number counts as 1 Hz.
    static double clampFrequency (double f, double sampleRate) noexcept
    {
        if (f > sampleRate / 2.0)
            return sampleRate / 2.0;
        if (! (f >= 1.0))
            return 1.0;
        return f;
    }

    static Coefficients design (double f, double sampleRate) noexcept
    {
        const double fc = clampFrequency (f, sampleRate);
        const double w = fc * pi / sampleRate;
        const double t = std::sin (w) / std::cos (w);

        const double a = (1.0 - t) / (1.0 + t);

        const double r = halfRootThree * t;
        const double up = 1.0 + 0.5 * t;
        const double down = 1.0 - 0.5 * t;
        const double d = up * up + r * r;
        const double b = (up * down - r * r) / d;
        const double c = (r * up + r * down) / d;

        Coefficients k;
        const double magnitude = b * b + c * c;
        k.p1 = a + 2.0 * b;
        k.p2 = magnitude + 2.0 * a * b;
        k.p3 = a * magnitude;
        k.gL = (1.0 - k.p1 + k.p2 - k.p3) * 0.125;   // unity at 0 Hz
        k.gH = (1.0 + k.p1 + k.p2 + k.p3) * 0.125;   // unity at rate/2
        return k;
    }

    // Silent memories; the coefficients follow the rate from the next frame.
    void reset() noexcept
    {
        x1 = x2 = x3 = 0.0;
        lowY1 = lowY2 = lowY3 = 0.0;
        highY1 = highY2 = highY3 = 0.0;
        recompute = true;
        everReset = true;
    }

    // One frame with input x0 at split frequency f.
    Outputs step (double x0, double f, double sampleRate) noexcept
    {
        if (recompute || f != coefficientFrequency)   // also true when either is not a number
        {
            coefficients = design (f, sampleRate);
            recompute = false;
            coefficientFrequency = f;
        }

        const auto& k = coefficients;
        const double low = ((k.p1 * lowY1 + (-k.p2) * lowY2) + k.p3 * lowY3) + k.gL * (3.0 * (x1 + x2) + (x3 + x0));
        const double high = ((k.p1 * highY1 + (-k.p2) * highY2) + k.p3 * highY3) + k.gH * (3.0 * (x1 - x2) + (x3 - x0));

        // A non-finite sample would otherwise live on in the feedback forever: it passes out
        // once and the filter starts again from silence.
        if (! (std::isfinite (low) && std::isfinite (high)))
        {
            clearHistory();
            return { low, high };
        }

        x3 = x2;
        x2 = x1;
        x1 = x0;
        lowY3 = lowY2;
        lowY2 = lowY1;
        lowY1 = low;
        highY3 = highY2;
        highY2 = highY1;
        highY1 = high;
        return { low, high };
    }

    bool recompute = false;
    bool everReset = false;
    double coefficientFrequency = 0.0;
    Coefficients coefficients;
    double x1 = 0.0, x2 = 0.0, x3 = 0.0;              // newest first
    double lowY1 = 0.0, lowY2 = 0.0, lowY3 = 0.0;
    double highY1 = 0.0, highY2 = 0.0, highY3 = 0.0;

private:
    void clearHistory() noexcept
    {
        x1 = x2 = x3 = 0.0;
        lowY1 = lowY2 = lowY3 = 0.0;
        highY1 = highY2 = highY3 = 0.0;
    }
};

} // namespace Loom
