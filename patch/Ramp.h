#pragma once

#include "PatchClock.h"

#include <loom/listbase.h>

namespace Loom
{

// A control signal that holds a value and moves linearly to each new target over a ramp time in
// ms, starting at the frame of the block at which the target arrived. Pending segments are kept
// as triples (destination, increment per frame, end frame on the sample counter's scale).
class Ramp
{
public:
    explicit Ramp (double initialValue = 0.0) noexcept : currentValue (initialValue) {}

    // Room for this many pending segments, so targets and finished segments never allocate.
    void reserve (Index segments);

    void setRampTime (double milliseconds) noexcept { rampTime = milliseconds; }

    // One target value with no time of its own; the owner's clock is up to date.
    void setTarget (double value, const PatchClock& clock);

    // Value/time pairs; the time of the last value may be missing.
    void setTargets (const listbase<double>& pairs, const PatchClock& clock);

    // Writes frames of the signal; called once per block before the owner advances its counter.
    void perform (double* out, Index frames, std::int64_t sampleCounter) noexcept;

    double getCurrentValue() const noexcept { return currentValue; }
    double getRampTime() const noexcept { return rampTime; }
    Index getPendingSegments() const noexcept { return segments.size() / 3; }
    Index getSegmentCapacity() const noexcept { return segments.getCapacity() / 3; }

private:
    void setTargetPairs (const double* pairs, Index count, const PatchClock& clock);
    double cutAt (double now, std::int64_t sampleCounter);
    void append (double destination, double increment, double end);

    double currentValue;
    double rampTime = 0.0;
    double keepRamp = 0.0;
    listbase<double> segments;
};

} // namespace Loom
