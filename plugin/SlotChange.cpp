/*
 * An undoable action: perform writes the after slots and undo writes the before slots. Each write
 * goes under the processor's lock.
 */
#include "plugin/SlotChange.h"

SlotChange::SlotChange (std::atomic<int>& s, juce::ValueTree& o, juce::CriticalSection& l, Slots b, Slots a)
    : shownSlot (s), otherSlot (o), lock (l), before (std::move (b)), after (std::move (a))
{
}

bool SlotChange::perform()
{
    put (after);
    return true;
}

bool SlotChange::undo()
{
    put (before);
    return true;
}

void SlotChange::put (const Slots& slots)
{
    const juce::ScopedLock sl (lock);
    otherSlot = slots.other;
    shownSlot = slots.shown;
}
