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

// Further bounds for documents that only ever hold a few attributes (0: no bound). JUCE's parser pools
// every attribute name in one sorted array and appends to a value once per character reference,
// re-measuring it each time; both cost time growing with the square of what a crowded document holds.
struct XmlBounds
{
    int maxDepth = 32;
    int maxAttributes = 0;         // in the whole document
    int maxReferencesPerValue = 0; // character and entity references in one attribute value
};

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, const XmlBounds& bounds);
} // namespace kesh
