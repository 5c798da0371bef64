#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kesh::ui
{
// A bottom-right resize corner for a window whose content may be shown smaller than the window (letterboxed). A
// drag starts from the bounds the owner names as shown, not from the window's own: dragging inward then always
// shrinks what the user sees, whatever margins the host has put around it.
class ResizeCorner : public juce::Component
{
public:
    ResizeCorner();
    ~ResizeCorner() override;

    // The bounds a drag starts from, asked at each press.
    std::function<juce::Rectangle<int>()> dragStart;
    // The bounds the drag proposes, at each move: the start with the pointer's travel added to its size.
    std::function<void (juce::Rectangle<int>)> onDrag;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    juce::Rectangle<int> start;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeCorner)
};
} // namespace kesh::ui
