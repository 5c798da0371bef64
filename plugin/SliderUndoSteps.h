#pragma once

#include "kesh/ui/FineSlider.h"

// Decides which gestures of the editor's sliders open an undo step of their own. JUCE's slider starts a gesture
// for every wheel event and for each press and the reset of a double-click; the user thinks of a whole scroll
// on one control, or a double-click, as one move, and one undo should take all of it back.
class SliderUndoSteps
{
public:
    using Touch = kesh::ui::FineSlider::Touch;

    // Wheel events on the same control closer together than this continue the scroll.
    static constexpr juce::int64 wheelPauseMs = 500;

    // Whether a gesture that `control` starts from `touch` at `timeMs` (the event's time) belongs to the undo
    // step that control's previous gesture opened or joined.
    bool joins (const void* control, Touch touch, juce::int64 timeMs) const noexcept;

    // The gesture has started (in a new step or a joined one).
    void started (const void* control, Touch touch, juce::int64 timeMs) noexcept;

    // Another undo step was opened (a toggle, a preset, a slot switch): nothing joins what came before.
    void forget() noexcept;

private:
    const void* lastControl = nullptr;
    Touch lastTouch = Touch::other;
    juce::int64 lastTimeMs = 0;
};
