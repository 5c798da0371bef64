#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kesh::ui
{
// A face of the system with its own glyph for a character, for text the interface face cannot draw: on Linux the
// face fontconfig picks for a sans-serif text holding that character, elsewhere the first of a few named faces
// that has it. Null when the system has none. Faces are made once and kept for the life of the module.
juce::Typeface::Ptr systemFaceFor (juce::juce_wchar character, bool bold);

// Whether a face has its own glyph for a character, rather than the box it draws for those it lacks (some
// platforms hand that box out under the character's own number).
bool hasGlyph (juce::Typeface& face, juce::juce_wchar character);
} // namespace kesh::ui
