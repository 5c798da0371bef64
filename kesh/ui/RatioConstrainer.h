#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// Keeps a resizable window at the base class's fixed aspect ratio within its size limits. Dragging only the top or
// bottom edge lets the width follow the height; otherwise the width leads. A dragged left or top edge keeps the
// opposite edge where it was.
class AspectConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    struct Limits
    {
        int minWidth, maxWidth, minHeight, maxHeight;
        double aspectRatio;
    };

    AspectConstrainer();
    ~AspectConstrainer() override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

    // The bounds a proposed rectangle becomes under the limits, for the drag that proposed it.
    static juce::Rectangle<int> constrain (juce::Rectangle<int> proposed, juce::Rectangle<int> previous, const Limits& limits,
                                           bool top, bool left, bool bottom, bool right) noexcept;

    // Nearest integer, halves to even.
    static int roundHalfEven (double value) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AspectConstrainer)
};
} // namespace kesh::ui
