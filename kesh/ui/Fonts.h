#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kesh::ui
{
// The interface face (embedded, so every machine draws the same letters): Semibold when bold, else Regular.
// Characters it lacks are drawn from a system face that has them.
juce::Font font (float size, bool bold);

// Large numeric read-outs and titles: always the Regular style; `bold` is accepted for symmetry only.
juce::Font displayFont (float size, bool bold);
} // namespace kesh::ui
