#pragma once

#include <loom/Types.h>

#include <cstdint>

namespace Loom
{

// Event time to a frame of the coming block: the nearest frame, halves away from zero, clamped
// to the block (0 for an empty block). The clamp happens in double, so NaN and far-off times
// never reach an integer conversion.
SampleOffset clockRuleOffset (MillisecondTime time, MillisecondTime engineTime,
                              SampleRate sampleRate, std::int64_t blockSize) noexcept;

// The clock fields every patch part keeps for itself.
struct PatchClock
{
    MillisecondTime currentTime = 0.0;
    SampleOffset sampleOffset = 0;
    std::int64_t blockSize = 0;
    Index maxBlockSize = 0;
    SampleRate sampleRate = 44100.0;
    double inverseSampleRate = 1.0 / 44100.0;
    std::int64_t sampleCounter = 0;   // frames processed before the current block

    // Enters the part at a time: current time and sample offset follow it.
    void enter (MillisecondTime time, MillisecondTime engineTime) noexcept;

    // Stores a new rate or maximum block size; true when either changed.
    bool prepare (SampleRate rate, Index maxFrames) noexcept;

    // The frame on the sample counter's scale at which something handled now takes effect.
    double nowFrame() const noexcept { return static_cast<double> (sampleCounter) + static_cast<double> (sampleOffset); }
};

} // namespace Loom
