/*
 * Tracks the last slider gesture, meaning its control, kind of touch and time. It uses that record
 * to decide whether a new gesture extends the same undo step. Callers ask joins() first, then
 * report the gesture through started(). forget() breaks the chain after any other undo step.
 */
#include "plugin/SliderUndoSteps.h"

bool SliderUndoSteps::joins (const void* control, Touch touch, juce::int64 timeMs) const noexcept
{
    // A different control always opens a new step, and a null control never joins.
    if (control == nullptr || control != lastControl)
        return false;

    switch (touch)
    {
        case Touch::wheel:
        {
            // For example, a previous wheel event at 1000 ms joins an event at 1400 ms (gap 400)
            // but not one at 1500 ms. A negative gap never joins.
            const juce::int64 gap = timeMs - lastTimeMs;
            return lastTouch == Touch::wheel && gap >= 0 && gap < wheelPauseMs;
        }
        case Touch::repeatedPress:
        case Touch::reset:
            // The later presses and the reset of a double-click follow its first press at once.
            return lastTouch == Touch::press || lastTouch == Touch::repeatedPress || lastTouch == Touch::reset;
        // A first press, or any other touch, always opens its own step.
        case Touch::press:
        case Touch::other:
            break;
    }
    return false;
}

void SliderUndoSteps::started (const void* control, Touch touch, juce::int64 timeMs) noexcept
{
    lastControl = control;
    lastTouch = touch;
    lastTimeMs = timeMs;
}

void SliderUndoSteps::forget() noexcept
{
    lastControl = nullptr;
    // The stale time does not matter, because a null control fails the first test in joins.
    lastTouch = Touch::other;
}
