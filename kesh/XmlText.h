#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kesh
{
// Parses XML held in memory, but only a plain document: no DOCTYPE, only the five named entities and
// valid character references, and at most maxDepth nested elements. JUCE's parser recurses per level
// and resolves DTD entities recursively (even from other files), so anything else is refused up front.
// Returns null for refused or malformed text.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, int maxDepth = 32);
} // namespace kesh
