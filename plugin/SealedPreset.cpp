/*
 * Opens a sealed preset: hexadecimal text of a libsodium secret box, with the tag followed by
 * ciphertext. The key and nonce come from build-time hex settings or from the caller, and are
 * zeroed when the object is destroyed. open() decodes the hex and verifies and decrypts the box.
 * It then checks that the plaintext is UTF-8 before it is parsed as XML under presetXmlBounds.
 * Every failure returns null.
 */
#include "plugin/SealedPreset.h"

#include "TavrinelPresetSecret.h"
#include "kesh/XmlText.h"
#include "plugin/Utf8Check.h"

#include <sodium.h>

#include <cstring>
#include <limits>
#include <vector>

// These tie the class's public sizes to libsodium's, so the arrays always fit what secretbox
// expects.
static_assert (SealedPreset::keyBytes == crypto_secretbox_KEYBYTES);
static_assert (SealedPreset::nonceBytes == crypto_secretbox_NONCEBYTES);
static_assert (SealedPreset::tagBytes == crypto_secretbox_MACBYTES);

namespace
{
// 34 digits make 17 bytes: the 16-byte tag plus one byte.
constexpr int minHexDigits = 34; // the tag and at least one byte of plaintext

template <std::size_t size>
bool fromHexSetting (const char* hex, std::array<unsigned char, size>& out) noexcept
{
    // The setting must be exactly two digits per byte: for a 32-byte key, 64 characters.
    if (std::strlen (hex) != size * 2)
        return false;

    for (std::size_t i = 0; i < size; ++i)
    {
        const int high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) hex[2 * i]);
        const int low = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) hex[2 * i + 1]);

        // On a bad digit, the bytes already written stay in place; the constructor wipes them.
        if (high < 0 || low < 0)
            return false;

        out[i] = (unsigned char) ((high << 4) | low);
    }

    return true;
}

// Plaintext is not secret, but it is wiped as well once parsed so no buffer of this step lingers.
struct WipedBuffer
{
    explicit WipedBuffer (std::size_t size) : bytes (size) {}
    ~WipedBuffer() { sodium_memzero (bytes.data(), bytes.size()); }
    std::vector<unsigned char> bytes;
};
} // namespace

SealedPreset::SealedPreset()
{
    // Keyed only when both settings parse; open() refuses everything otherwise.
    keyed = fromHexSetting (TAVRINEL_PRESET_KEY_HEX, key) && fromHexSetting (TAVRINEL_PRESET_NONCE_HEX, nonce);

    if (! keyed)
    {
        sodium_memzero (key.data(), key.size());
        sodium_memzero (nonce.data(), nonce.size());
    }
}

SealedPreset::SealedPreset (const Key& keyToUse, const Nonce& nonceToUse) : key (keyToUse), nonce (nonceToUse), keyed (true)
{
}

SealedPreset::~SealedPreset()
{
    sodium_memzero (key.data(), key.size());
    sodium_memzero (nonce.data(), nonce.size());
}

juce::MemoryBlock SealedPreset::decodeHex (const juce::String& text)
{
    const auto digits = text.trim().removeCharacters (" \r\n\t");

    // containsOnly guarantees each getHexDigitValue below returns 0–15, so no negative value
    // reaches the shift.
    if (digits.length() < minHexDigits || digits.length() % 2 != 0
        || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return {};

    juce::MemoryBlock bytes ((size_t) digits.length() / 2);
    auto* out = static_cast<unsigned char*> (bytes.getData());
    auto p = digits.getCharPointer();

    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        const int high = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
        const int low = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
        out[i] = (unsigned char) ((high << 4) | low);
    }

    return bytes;
}

std::unique_ptr<juce::XmlElement> SealedPreset::open (const juce::String& text) const
{
    // sodium_init answers 1 when another caller got there first.
    if (! keyed || sodium_init() < 0)
        return {};

    const auto box = decodeHex (text);

    // A box of only the tag would leave no plaintext to allocate.
    if (box.getSize() <= tagBytes)
        return {};

    WipedBuffer plain (box.getSize() - tagBytes);

    // Returns nonzero when the tag does not verify for this key and nonce, and then no plaintext
    // is used.
    if (crypto_secretbox_open_easy (plain.bytes.data(), static_cast<const unsigned char*> (box.getData()),
                                    box.getSize(), nonce.data(), key.data())
        != 0)
        return {};

    const auto* chars = reinterpret_cast<const char*> (plain.bytes.data());

    // The size must fit the int that fromUTF8 takes.
    if (plain.bytes.size() > (size_t) std::numeric_limits<int>::max() || ! isValidUtf8 (chars, plain.bytes.size()))
        return {};

    return kesh::parseXmlText (juce::String::fromUTF8 (chars, (int) plain.bytes.size()), presetXmlBounds);
}
