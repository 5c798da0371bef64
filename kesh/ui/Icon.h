#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kesh::ui
{
// The library's pictograms, stroked paths on a 24 x 24 design grid.
enum class Icon
{
    copy,
    previous,
    next,
    power,
    settings,
    expand,
    collapse,
    key,
    menu,
    undo,
    redo,
    lockClosed,
    lockOpen,
    close,
    link,
    list,
    plus,
    minus,
    help
};

constexpr int iconCount = 19;

// The shape on the design grid; any value outside the set gives an empty path.
juce::Path iconPath (Icon icon);

// Maps the design grid into an area: scaled by its smaller side, centred.
juce::AffineTransform iconTransform (juce::Rectangle<float> area);

// Strokes the icon into the area with the colour or fill already set on g. The stroke scales with the
// icon but never thins below 0.8 of strokeWidth.
void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, float strokeWidth);
} // namespace kesh::ui
