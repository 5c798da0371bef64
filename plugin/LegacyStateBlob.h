#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The state an earlier generation of the product saved: a bypass byte, two slot words and nine
// zero-ended UTF-8 strings, among them the two slots' preset names, the old oversampling menu and
// the two slots' parameter XML. Parsing does not touch any processor. Each field stands on its own: a
// name that is not valid UTF-8 reads as empty, and text that is not a plain XML document (empty, broken,
// not UTF-8, nested too deep or with a document type) gives no element, which the reader treats as that
// field's absence. Refused are only data shorter than the fixed header, and data whose XML holds more
// names, attributes or references than the older product ever wrote.
class LegacyStateBlob
{
public:
    bool bypass = false;
    bool slotBCurrent = false;
    juce::String presetNameA, presetNameB;
    std::unique_ptr<juce::XmlElement> menu;         // null when the blob holds no usable menu
    std::unique_ptr<juce::XmlElement> slotA, slotB; // null when that slot's text holds no usable XML

    static constexpr std::size_t headerBytes = 17;
    static constexpr int numStrings = 9;

    static std::optional<LegacyStateBlob> parse (const void* data, std::size_t size);
};
