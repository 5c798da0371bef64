#pragma once

#include "kesh/XmlText.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

// What a preset document of either form may hold: a few attributes, rarely a reference in a value, so
// a crowded file is refused at once instead of parsed in time that grows with its square. Names: as many
// as the attributes may have, and as many tags again.
inline constexpr kesh::XmlBounds presetXmlBounds { .maxDepth = 32, .maxNames = 2048, .maxAttributes = 1024, .maxReferencesPerValue = 64,
                                                   .maxBytesBeforeReferences = 1 << 22 };

// Opens the older sealed preset form: hexadecimal text of an XSalsa20-Poly1305 secret box (tag
// first, then the ciphertext) whose plaintext is an XML document. The key and nonce are the same
// for every file; they come from the build settings and are wiped from memory when this goes.
class SealedPreset
{
public:
    static constexpr std::size_t keyBytes = 32;
    static constexpr std::size_t nonceBytes = 24;
    static constexpr std::size_t tagBytes = 16;

    using Key = std::array<unsigned char, keyBytes>;
    using Nonce = std::array<unsigned char, nonceBytes>;

    // The key and nonce the product was built with; without them nothing opens.
    SealedPreset();
    SealedPreset (const Key& key, const Nonce& nonce);
    ~SealedPreset();

    SealedPreset (const SealedPreset&) = delete;
    SealedPreset& operator= (const SealedPreset&) = delete;

    bool hasKey() const noexcept { return keyed; }

    // The plaintext's root element; null for text that is not clean hexadecimal of a box that
    // opens with our key to a plain XML document.
    std::unique_ptr<juce::XmlElement> open (const juce::String& text) const;

    // Digits with blanks (spaces, tabs, line ends) dropped; empty when the rest is not an even
    // number, at least 34, of hexadecimal digits.
    static juce::MemoryBlock decodeHex (const juce::String& text);

private:
    Key key {};
    Nonce nonce {};
    bool keyed = false;
};
