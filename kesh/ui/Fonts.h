#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kesh::ui
{
// The interface face (embedded, so every machine draws the same letters): Semibold when bold, else Regular.
juce::Font font (float size, bool bold);

// Large numeric read-outs and titles: always the Regular style; `bold` is accepted for symmetry only.
juce::Font displayFont (float size, bool bold);

// The font to draw a text the user named or typed (presets, folders) with: `interfaceFont` itself when its face
// has every character of the text, else the same font on a face that takes the characters it lacks from a
// system face. Text the interface face covers keeps it exactly, and with it the platform's own text drawing.
juce::Font fontFor (const juce::Font& interfaceFont, const juce::String& text);
} // namespace kesh::ui
