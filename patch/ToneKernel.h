#pragma once

#include <loom/Types.h>

namespace Loom
{

// The tone stage's per-sample arithmetic, free of any patch part so tests can call it directly.
struct ToneKernel
{
    // One channel's linear band and output gains.
    struct Gains
    {
        double low = 0.0;
        double mid = 0.0;
        double high = 0.0;
        double output = 0.0;
    };

    // The bands weighted and summed low, high, then mid (the mid band arrives inverted and is
    // added as it comes), then the output gain.
    static double weightAndSum (double low, double mid, double high, const Gains& gains) noexcept
    {
        return ((low * gains.low + high * gains.high) + mid * gains.mid) * gains.output;
    }

    // Both channels side by side over the six band signals.
    static void weightAndSumStereo (const double* const* bands, double* outLeft, double* outRight, Index frames,
                                    const Gains& left, const Gains& right) noexcept
    {
        const auto* lowLeft = bands[0];
        const auto* lowRight = bands[1];
        const auto* midLeft = bands[2];
        const auto* midRight = bands[3];
        const auto* highLeft = bands[4];
        const auto* highRight = bands[5];

        for (Index i = 0; i < frames; ++i)
        {
            outLeft[i] = weightAndSum (lowLeft[i], midLeft[i], highLeft[i], left);
            outRight[i] = weightAndSum (lowRight[i], midRight[i], highRight[i], right);
        }
    }

    // Each channel times the gain signal.
    static void applyGainSignal (const double* inLeft, const double* inRight, const double* gain,
                                 double* outLeft, double* outRight, Index frames) noexcept
    {
        for (Index i = 0; i < frames; ++i)
        {
            const auto g = gain[i];
            const auto l = inLeft[i] * g;
            const auto r = inRight[i] * g;
            outLeft[i] = l;
            outRight[i] = r;
        }
    }

    // The same for a gain that holds for the whole block.
    static void applyGain (const double* inLeft, const double* inRight, double gain,
                           double* outLeft, double* outRight, Index frames) noexcept
    {
        for (Index i = 0; i < frames; ++i)
        {
            const auto l = inLeft[i] * gain;
            const auto r = inRight[i] * gain;
            outLeft[i] = l;
            outRight[i] = r;
        }
    }
};

} // namespace Loom
