#pragma once

#include "kesh/ui/SettingsSheet.h"

namespace kesh::ui
{
// A small text button in a sunken well.
class SettingsSheet::TextChip : public juce::Button
{
public:
    explicit TextChip (const juce::String& name);
    ~TextChip() override;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextChip)
};
} // namespace kesh::ui
