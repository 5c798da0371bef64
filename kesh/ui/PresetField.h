#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kesh::ui
{
// The current preset's name, with a previous zone on the left, a next zone on the right and the middle that
// opens the preset list. The owner sets the name and the modified mark and fills the callbacks.
class PresetField : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Zone
    {
        none = 0,
        middle = 1,
        left = 2,
        right = 3
    };

    PresetField();
    ~PresetField() override;

    std::function<void()> onOpen;
    std::function<void()> onPrev;
    std::function<void()> onNext;
    juce::String displayName { "Default" };
    bool modified = false;
    int hoverZone = none;

    // The zone under an integer mouse position; the side zones win where they overlap the middle.
    static Zone zoneAt (int x, int y, int width, int height) noexcept;
    // The name as the field shows it in a width: shortened with dots when it does not fit, the " *" of a
    // modified preset never cut.
    static juce::String shownName (const juce::String& name, bool isModified, const juce::Font& font, float width);
    // Short fields leave no room for the dividers between the zones.
    static bool drawsDividers (int height) noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
};
} // namespace kesh::ui
