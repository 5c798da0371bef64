#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// A change of the A/B slots as part of an undo step: the slot shown and the other slot's snapshot, before and
// after. A switch puts one into the step that also holds the parameter values it set, so undoing the switch
// brings back the side it came from with both sides' settings; Copy makes a step of one.
class SlotChange final : public juce::UndoableAction
{
public:
    struct Slots
    {
        int shown;
        juce::ValueTree other;
    };

    // The processor's members; `lock` guards `other`.
    SlotChange (std::atomic<int>& shownSlot, juce::ValueTree& otherSlot, juce::CriticalSection& lock, Slots before, Slots after);

    bool perform() override;
    bool undo() override;

private:
    void put (const Slots& slots);

    std::atomic<int>& shownSlot;
    juce::ValueTree& otherSlot;
    juce::CriticalSection& lock;
    const Slots before, after;
};
