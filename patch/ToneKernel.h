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

    // One channel over its three band signals. A loop per channel: with both channels in one loop
    // the eight signals need more aliasing checks than the compiler will version for, and it
    // stays scalar. The gains are copied so the output cannot alias them.
    static void weightAndSumChannel (const double* low, const double* mid, const double* high, double* out,
                                     Index frames, const Gains& channelGains) noexcept
    {
        const auto gains = channelGains;
        for (Index i = 0; i < frames; ++i)
            out[i] = weightAndSum (low[i], mid[i], high[i], gains);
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
