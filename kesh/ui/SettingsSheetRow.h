#pragma once

#include "kesh/ui/SettingsSheet.h"

#include <memory>

namespace kesh::ui
{
// One setting: a padlock column (when the row has a key), the label, and a control at the right.
class SettingsSheet::Row : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int lockColumn = 32;

    Row (SettingsSheet& owner, const juce::String& label, const juce::String& key);
    ~Row() override;

    // Replaces the control; it becomes a visible child and shares the row's tooltip.
    void setWidget (std::unique_ptr<juce::Component> newWidget);
    // Whether the setting travels with presets ("lock." + key in the settings store).
    bool isLocked() const;

    // The control's bounds: its own width, at most 28 high, centred down, 8 inside the right edge.
    static juce::Rectangle<int> widgetBoundsFor (int rowWidth, int rowHeight, int widgetWidth) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    SettingsSheet& sheet;
    juce::String labelText;
    juce::String lockKey; // empty: no padlock
    std::unique_ptr<juce::Component> widget;
    std::function<void()> refresh; // re-reads the control from its getter
    int widgetWidth = 120;
    bool lockHover = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
} // namespace kesh::ui
