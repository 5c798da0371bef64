#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The state an earlier generation of the product saved: a bypass byte, two slot words and nine
// zero-ended UTF-8 strings, among them the two slots' preset names, the old oversampling menu and
// the two slots' parameter XML. Parsing does not touch any processor; it refuses data that is
// cut short in its fixed header, holds broken text or XML, or has no slot to apply.
class LegacyStateBlob
{
public:
    bool bypass = false;
    bool slotBCurrent = false;
    juce::String presetNameA, presetNameB;
    std::unique_ptr<juce::XmlElement> menu;         // null when the blob holds no menu
    std::unique_ptr<juce::XmlElement> slotA, slotB; // null when that slot's text is empty

    static constexpr std::size_t headerBytes = 17;
    static constexpr int numStrings = 9;

    static std::optional<LegacyStateBlob> parse (const void* data, std::size_t size);
};
