#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// A mouse event in a component's own coordinates, as the main mouse source would deliver it, for calling the
// component's mouse handlers directly; pressed at `pressedAt`, happening at `now`.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> at, juce::ModifierKeys mods,
                                 juce::Point<float> pressedAt, int clicks = 1, juce::Time now = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
                             now, pressedAt, now, clicks, at != pressedAt);
}

// Pressed where it is.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> at,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return mouseAt (component, at, mods, at);
}

inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return mouseAt (component, { x, y }, mods);
}
} // namespace test
