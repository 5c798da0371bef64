#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui::test
{
// Counts a component's repaint requests: JUCE tells a component's cached image about every repaint, with or
// without a window. Install it with setCachedComponentImage (the component owns it) on a visible component.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (int& counter) : count (counter) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

private:
    int& count;
};
} // namespace kesh::ui::test
