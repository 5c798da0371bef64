/*
 * Draws a corner grip and turns drags on it into proposed bounds: mouseDown records the start
 * rectangle, and each mouseDrag passes onDrag that rectangle grown by the pointer's travel.
 */
#include "kesh/ui/ResizeCorner.h"

namespace kesh::ui
{
ResizeCorner::ResizeCorner()
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

ResizeCorner::~ResizeCorner() = default;

void ResizeCorner::paint (juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

bool ResizeCorner::hitTest (int x, int y)
{
    // The lower right triangle, a little beyond its diagonal, as JUCE's own corner.
    if (getWidth() <= 0)
        return false;
    // On a 16 by 16 corner at x 8, the diagonal is at y 8, so hits start at y 4.
    const int yAtX = getHeight() - (getHeight() * x / getWidth());
    return y >= yAtX - getHeight() / 4;
}

void ResizeCorner::mouseDown (const juce::MouseEvent&)
{
    // Falls back to the parent's bounds, then to an empty rectangle.
    start = dragStart != nullptr ? dragStart() : getParentComponent() != nullptr ? getParentComponent()->getBounds() : juce::Rectangle<int>();
}

void ResizeCorner::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag != nullptr)
        onDrag (start.withSize (start.getWidth() + e.getDistanceFromDragStartX(), start.getHeight() + e.getDistanceFromDragStartY()));
}
} // namespace kesh::ui
