/*
 * Converts event times in milliseconds into a frame offset within the coming block, and keeps a
 * part's clock fields. enter stores the time and its offset. prepare rewrites rate and sizes only
 * when they differ, and its result tells callers whether to reset state.
 */
#include "PatchClock.h"

#include "ControlMath.h"

namespace Loom
{

SampleOffset clockRuleOffset (MillisecondTime time, MillisecondTime engineTime,
                              SampleRate sampleRate, std::int64_t blockSize) noexcept
{
    if (blockSize <= 0)
        return 0;

    // For example, 10 ms past the engine time at 48000 Hz gives 10 * 48000 * 0.001 = 480 frames.
    const auto frames = ControlMath::roundHalfAwayFromZero ((time - engineTime) * sampleRate * 0.001);
    // Negative results and NaN both fail this test, so late or invalid times land on frame 0.
    if (! (frames >= 0.0))
        return 0;

    const auto last = blockSize - 1;
    // In a 256-frame block the 480 frames above clamp to 255.
    return frames < static_cast<double> (last) ? static_cast<SampleOffset> (frames) : last;
}

void PatchClock::enter (MillisecondTime time, MillisecondTime engineTime) noexcept
{
    currentTime = time;
    sampleOffset = clockRuleOffset (time, engineTime, sampleRate, blockSize);
}

bool PatchClock::prepare (SampleRate rate, Index maxFrames) noexcept
{
    // An unchanged rate and size returns false, so callers can skip resets.
    if (rate == sampleRate && maxFrames == maxBlockSize)
        return false;

    // This is reset to the maximum here; beginBlock then narrows it for each block.
    blockSize = static_cast<std::int64_t> (maxFrames);
    maxBlockSize = maxFrames;
    sampleRate = rate;
    inverseSampleRate = 1.0 / rate;
    return true;
}

} // namespace Loom
