#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The text form hosts keep a state blob in (LV2 sessions and presets, the Standalone's settings file): JUCE's
// "<size>.<characters>", the size in bytes as decimal digits and the blob six bits to a character.
class StateText
{
public:
    // The largest blob the processor reads; ours are a few kilobytes, and anything far larger is not ours.
    static constexpr int maxBytes = 1 << 20;

    // The blob the text carries; nothing when its size is not a number from 0 to maxBytes or its characters
    // carry fewer bits than that size needs. Nothing is allocated before the text has passed.
    static std::optional<juce::MemoryBlock> decode (const juce::String& text);
};
