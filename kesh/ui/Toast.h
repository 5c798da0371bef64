#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A transient message pill, centred in its bounds, that hides itself after a given time. It never takes the
// mouse and stays on top of its siblings.
class Toast : public juce::Component, private juce::Timer
{
public:
    Toast();
    ~Toast() override;

    // Shows the message for durationMs; a new message replaces the shown one and restarts the time.
    void show (const juce::String& newMessage, int durationMs);

    // The pill for a text of this width, centred in a component of this size (never wider than the component).
    static juce::Rectangle<float> pillBounds (float textWidth, int width, int height) noexcept;

    juce::String message;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    double hideAtMs = 0.0; // on the high-resolution millisecond counter

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace kesh::ui
