/*
 * Implements a ramp as a flat list of (destination, increment, end-frame) triples. A new target
 * first cuts the list at the current frame, then appends one segment for each value, chained end
 * to end. perform consumes segments frame by frame and removes each one as it ends. The clock's
 * sampleCounter must be on the same scale as the counter passed to perform.
 */
#include "Ramp.h"

namespace Loom
{

namespace
{
    constexpr Index valuesPerSegment = 3;
}

void Ramp::reserve (Index segmentCount)
{
    // For example, 4 segments need 12 doubles.
    const auto wanted = segmentCount * valuesPerSegment;
    if (segments.getCapacity() >= wanted)
        return;

    // The list grows by appending; pending segments stay in front.
    const auto kept = segments.size();
    // Padding with zeros and then erasing them keeps the pending triples and their count, and only
    // grows the capacity.
    while (segments.getCapacity() < wanted)
        segments.push (0.0);
    segments.erase (kept, segments.size() - kept);
}

void Ramp::setTarget (double value, const PatchClock& clock)
{
    setTargetPairs (&value, 1, clock);
}

void Ramp::setTargets (const listbase<double>& pairs, const PatchClock& clock)
{
    setTargetPairs (pairs.data(), pairs.size(), clock);
}

void Ramp::setTargetPairs (const double* pairs, Index count, const PatchClock& clock)
{
    if (count == 0)
        return;

    // A lone value with no ramp time jumps: pending segments are dropped and the value holds from
    // the next perform.
    if (count == 1 && rampTime == 0.0)
    {
        segments.clear();
        currentValue = pairs[0];
        return;
    }

    const auto now = clock.nowFrame();
    // start is the value the ramp holds at now, so the first new segment begins where the signal
    // currently is.
    auto start = cutAt (now, clock.sampleCounter);
    auto previousEnd = now;

    // With an odd count the last value has no time and uses rampTime.
    for (Index i = 0; i < count; i += 2)
    {
        const auto value = pairs[i];
        const bool hasTime = i + 1 < count;
        const auto time = hasTime ? pairs[i + 1] : rampTime;
        if (hasTime && keepRamp != 0.0)
            rampTime = time;

        // For example, 10 ms at 48000 Hz gives 480 frames; zero or negative times become 1 frame,
        // which is an immediate step.
        auto frames = time * clock.sampleRate * 0.001;
        if (frames <= 0.0)
            frames = 1.0;

        const auto end = previousEnd + frames;
        // Going from 0 to 1 over 480 frames gives an increment of 1/480 per frame.
        append (value, (value - start) / frames, end);
        start = value;
        previousEnd = end;
    }
}

// Cuts the pending segments at frame now and returns the value the ramp holds there; when no
// pending segment reaches now, a hold segment keeps the old value until then.
double Ramp::cutAt (double now, std::int64_t sampleCounter)
{
    auto start = currentValue;
    auto lastEnd = static_cast<double> (sampleCounter);

    for (Index first = 0; first < segments.size(); first += valuesPerSegment)
    {
        const auto destination = segments[first];
        const auto increment = segments[first + 1];
        const auto end = segments[first + 2];
        lastEnd = end;

        if (end > now)
        {
            // With destination 1, increment 1/480, end 480 and now 240, this gives 0.5: the
            // segment now stops at the value it reaches at now.
            const auto cutDestination = destination - (end - now) * increment;
            segments[first] = cutDestination;
            segments[first + 2] = now;
            segments.erase (first + valuesPerSegment, segments.size());
            return cutDestination;
        }

        start = destination;
    }

    // When every pending segment ends before now, a flat hold bridges the gap so the new segment
    // starts exactly at now.
    if (lastEnd < now)
        append (start, 0.0, now);

    return start;
}

void Ramp::append (double destination, double increment, double end)
{
    segments.push (destination);
    segments.push (increment);
    segments.push (end);
}

void Ramp::perform (double* out, Index frames, std::int64_t sampleCounter) noexcept
{
    Index i = 0;
    auto value = currentValue;

    while (! segments.empty() && i < frames)
    {
        const auto destination = segments[0];
        const auto increment = segments[1];
        // Counts frames left in the segment from frame i of this block; for example, end 500,
        // counter 256 and i 0 leave 244.
        auto remaining = segments[2] - static_cast<double> (sampleCounter) - static_cast<double> (i);

        while (remaining > 0.0 && i < frames)
        {
            out[i++] = value;
            value += increment;
            remaining -= 1.0;
        }

        // Anything but a positive remainder ends the segment, NaN included: never loop on it.
        if (! (remaining > 0.0))
        {
            // Snapping to the destination keeps accumulated rounding from drifting into the next
            // segment.
            value = destination;
            segments.erase (0, valuesPerSegment);
            if (segments.empty() && keepRamp == 0.0)
                rampTime = 0.0;
        }
    }

    // Frames after the last segment hold its final value.
    for (; i < frames; ++i)
        out[i] = value;

    currentValue = value;
}

} // namespace Loom
