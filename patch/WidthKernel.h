#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Loom
{

// The per-frame arithmetic of the mid/side width stage: reading a gain from one cycle of the
// equal-power table, and the mid/side matrix. Pure functions with a fixed evaluation order.
struct WidthKernel
{
    struct Output
    {
        double left;
        double right;
    };

    // A reader's running phase kept within one cycle.
    static double wrapPhase (double phase) noexcept
    {
        if (phase < 0.0)
            phase += 1.0;
        if (phase > 1.0)
            phase -= 1.0;
        return phase;
    }

    // The read position in cycles for a phase and a phase offset: wrapped into [0, 1) when the
    // offset moves it out. A position that is not finite reads at 0.
    static double readPosition (double phase, double offset) noexcept
    {
        double q = phase;
        if (offset != 0.0)
        {
            q += offset;
            if (! (q >= 0.0 && q < 1.0))
            {
                q -= std::floor (q);
                if (q >= 1.0)
                    q -= 1.0;
            }
        }
        return std::isfinite (q) ? q : 0.0;
    }

    // Linear interpolation over the lastIndex steps of a one-cycle table, channel 0 of
    // interleaved data; past the last frame it wraps to frame 0. Reads never leave the frames
    // the data holds, even when lastIndex is stale or q lies outside [0, 1].
    static double readTable (const double* data, std::uint64_t channels, std::uint64_t frames,
                             std::int64_t lastIndex, double q) noexcept
    {
        if (lastIndex < 0)
            return 0.0;
        if (! (q >= 0.0))
            q = 0.0;
        else if (q > 1.0)
            q = 1.0;

        const double x = q * static_cast<double> (lastIndex);
        const double k = std::floor (x);
        const auto frame = static_cast<std::int64_t> (k);

        double s0 = 0.0;
        double s1 = 0.0;
        if (data != nullptr && frames > 0 && channels > 0)
        {
            const auto last = static_cast<std::int64_t> (frames - 1);
            const auto next = frame < lastIndex ? frame + 1 : 0;
            s0 = data[static_cast<std::uint64_t> (std::min (frame, last)) * channels];
            s1 = data[static_cast<std::uint64_t> (std::min (next, last)) * channels];
        }
        return (s1 - s0) * (x - k) + s0;
    }

    // Sum and difference weighted by the mid and side gains, recombined and scaled.
    static Output mix (double left, double right, double sideGain, double midGain,
                       double scaleLeft, double scaleRight) noexcept
    {
        const double difference = left - right;
        const double sum = left + right;
        const double weightedDifference = difference * sideGain;
        const double weightedSum = sum * midGain;
        return { (weightedSum + weightedDifference) * scaleLeft, (weightedSum - weightedDifference) * scaleRight };
    }

    // A position that is not finite counts as 0, the stage's position before any target.
    static double sanitisePosition (double w) noexcept { return std::isfinite (w) ? w : 0.0; }
};

} // namespace Loom
