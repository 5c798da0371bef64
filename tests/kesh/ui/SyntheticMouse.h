#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui::test
{
// A mouse event at a position in a component's own coordinates, for calling its mouse handlers directly.
inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, { x, y }, now, 1, false);
}

// Runs the message loop until the condition holds or the time is up; true when it held.
template <typename Condition>
bool runUntil (Condition condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace kesh::ui::test
