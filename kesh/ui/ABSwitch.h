#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kesh::ui
{
// Two segments "A" and "B"; every click flips to the other one. The owner sets `isB` from its model and
// repaints; onChange reports the flip.
class ABSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    ABSwitch();
    ~ABSwitch() override;

    std::function<void (bool)> onChange;
    bool isB = false;

    // Left edge of the active segment's highlight.
    static float segmentX (bool b, int width) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSwitch)
};
} // namespace kesh::ui
