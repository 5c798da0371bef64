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

// Further bounds for documents of a known form (0: no bound). JUCE's parser keeps every tag and attribute name in
// one process-wide sorted array, inserting each new one in place, and appends each reference in an attribute value
// to the value on its own, measuring and copying all of the value read so far each time; both cost time growing
// with the square of what a crowded document holds.
struct XmlBounds
{
    int maxDepth = 32;
    int maxNames = 0;      // distinct tag and attribute names in the whole document
    int maxElements = 0;   // in the whole document
    int maxAttributes = 0; // in the whole document
    int maxAttributesPerElement = 0;
    int maxReferencesPerValue = 0; // character and entity references in one attribute value
    // What the references in attribute values cost the parser: for each of them, the bytes of its value before
    // it, summed over the whole document.
    juce::int64 maxBytesBeforeReferences = 0;
};

// As above; when crowded is given, it tells whether the text was refused for passing one of the counting bounds
// (names, elements, attributes or references) rather than for not being a plain document.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, const XmlBounds& bounds, bool* crowded = nullptr);

// Whether parseXmlText would pass the text on to JUCE's parser under these bounds (the check alone, in linear time).
bool isPlainXml (const juce::String& text, const XmlBounds& bounds);
} // namespace kesh
