#include "plugin/LegacyStateBlob.h"

#include "kesh/XmlText.h"
#include "plugin/Utf8Check.h"

#include <array>
#include <cstring>
#include <limits>

namespace
{
std::uint32_t readWord (const unsigned char* p) noexcept
{
    return std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[3]) << 24);
}

// The older product's XML: a menu of items (label, tick) and two slots of PARAM children (id, value), so a
// handful of names, two attributes an element and values of a few characters. Anything far past that is no
// state it wrote, and JUCE's parser would take time growing with its square.
constexpr kesh::XmlBounds legacyXmlBounds { .maxNames = 256, .maxAttributesPerElement = 64, .maxReferencesPerValue = 256,
                                            .maxBytesBeforeReferences = 1 << 22 };

// Strings the reader drops are never looked at; the others must be valid UTF-8 or read as empty.
bool isKept (int index) noexcept
{
    return index != 2 && index != 3 && index != 5 && index != 6;
}
} // namespace

std::optional<LegacyStateBlob> LegacyStateBlob::parse (const void* data, std::size_t size)
{
    if (data == nullptr || size < headerBytes || size > std::size_t (std::numeric_limits<int>::max()))
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    LegacyStateBlob blob;
    blob.bypass = bytes[4] != 0;
    blob.slotBCurrent = readWord (bytes + 9) == 0 && readWord (bytes + 13) == 1;

    // A string cut off by the end of the data ends there; strings past the end are empty.
    std::array<juce::String, numStrings> strings;
    std::size_t pos = headerBytes;

    for (int i = 0; i < numStrings && pos < size; ++i)
    {
        const auto* start = reinterpret_cast<const char*> (bytes + pos);
        const auto* zero = static_cast<const char*> (std::memchr (start, 0, size - pos));
        const auto length = zero != nullptr ? std::size_t (zero - start) : size - pos;

        if (isKept (i) && isValidUtf8 (start, length))
            strings[(size_t) i] = juce::String::fromUTF8 (start, (int) length);

        pos += length + 1;
    }

    blob.presetNameA = strings[0];
    blob.presetNameB = strings[1];

    // Text that is not XML is a damaged field, read as missing; crowded XML is no state of ours at all.
    for (auto [index, xml] : { std::pair { 4, &blob.menu }, std::pair { 7, &blob.slotA }, std::pair { 8, &blob.slotB } })
    {
        bool crowded = false;
        *xml = kesh::parseXmlText (strings[(size_t) index], legacyXmlBounds, &crowded);

        if (crowded)
            return std::nullopt;
    }

    return blob;
}
