#pragma once

#include "kesh/ui/SettingsSheet.h"

namespace kesh::ui
{
// A value between a "Smaller" and a "Larger" button; the owner's text function says what to show.
class SettingsSheet::Stepper : public juce::Component
{
public:
    Stepper (std::function<juce::String()> text, std::function<void (int)> step);
    ~Stepper() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<juce::String()> valueText;
    std::function<void (int)> onStep;
    IconButton minusButton { "Smaller", Icon::minus };
    IconButton plusButton { "Larger", Icon::plus };

private:
    void step (int direction);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stepper)
};
} // namespace kesh::ui
