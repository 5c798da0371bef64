#include "plugin/StateStreamChecker.h"

#include "plugin/Utf8Check.h"

#include <cstring>

namespace
{
// The value kinds JUCE writes into a stream (juce::var's markers).
enum Marker : unsigned char
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// Smallest stream forms: a property is a name of one character, its zero and an empty value;
// a tree is a type of one character, its zero and two zero counts.
constexpr std::size_t minPropertyBytes = 3;
constexpr std::size_t minTreeBytes = 4;
constexpr std::size_t minValueBytes = 1;
} // namespace

StateStreamChecker::StateStreamChecker (const unsigned char* data, std::size_t dataSize, Limits limitsToUse) noexcept
    : bytes (data), size (dataSize), limits (limitsToUse)
{
}

bool StateStreamChecker::check (const void* data, std::size_t size, Limits limits)
{
    if (data == nullptr || size == 0)
        return false;

    StateStreamChecker checker (static_cast<const unsigned char*> (data), size, limits);
    return checker.tree (1);
}

bool StateStreamChecker::countItem()
{
    return ++items <= limits.maxItems;
}

// JUCE's compressed int: a byte holding the sign and the number of little-endian bytes that follow.
bool StateStreamChecker::count (std::int64_t& out)
{
    if (left() < 1)
        return false;

    const unsigned head = bytes[pos++];
    const std::size_t numBytes = head & 0x7f;

    if (numBytes > 4 || left() < numBytes)
        return false;

    std::uint32_t magnitude = 0;

    for (std::size_t i = 0; i < numBytes; ++i)
        magnitude |= std::uint32_t (bytes[pos + i]) << (8 * i);

    pos += numBytes;

    // JUCE reads the magnitude as a signed int first; a set top bit, or any minus sign but that of zero,
    // is not something its writer produces for a count or a size.
    if (magnitude > 0x7fffffffu || ((head & 0x80) != 0 && magnitude != 0))
        return false;

    out = magnitude;
    return true;
}

bool StateStreamChecker::string (bool mayBeEmpty)
{
    const auto* start = bytes + pos;
    const auto* end = static_cast<const unsigned char*> (std::memchr (start, 0, left()));

    if (end == nullptr)
        return false;

    const auto length = static_cast<std::size_t> (end - start);

    if ((length == 0 && ! mayBeEmpty) || ! isValidUtf8 (reinterpret_cast<const char*> (start), length))
        return false;

    pos += length + 1;
    return true;
}

bool StateStreamChecker::tree (int depth)
{
    if (depth > limits.maxDepth || ! countItem() || ! string (false))
        return false;

    std::int64_t numProperties = 0;

    if (! count (numProperties) || std::size_t (numProperties) > left() / minPropertyBytes)
        return false;

    for (std::int64_t i = 0; i < numProperties; ++i)
        if (! countItem() || ! string (false) || ! value (depth))
            return false;

    std::int64_t numChildren = 0;

    if (! count (numChildren) || std::size_t (numChildren) > left() / minTreeBytes)
        return false;

    for (std::int64_t i = 0; i < numChildren; ++i)
        if (! tree (depth + 1))
            return false;

    return true;
}

// A value is its size (marker included), the marker, then the payload; JUCE reads fixed-size kinds
// without looking at the size, so the size must be exactly theirs for the stream to stay in step.
bool StateStreamChecker::value (int depth)
{
    std::int64_t numBytes = 0;

    if (! count (numBytes) || std::size_t (numBytes) > left())
        return false;

    if (numBytes == 0)
        return true;

    const auto marker = bytes[pos++];
    const auto payload = std::size_t (numBytes) - 1;
    const auto end = pos + payload;

    switch (marker)
    {
        case intMarker:
            if (payload != 4) return false;
            break;
        case int64Marker:
        case doubleMarker:
            if (payload != 8) return false;
            break;
        case boolTrueMarker:
        case boolFalseMarker:
            if (payload != 0) return false;
            break;
        case stringMarker:
            if (! isValidUtf8 (reinterpret_cast<const char*> (bytes + pos), payload)) return false;
            break;
        case arrayMarker:
            return arrayItems (end, depth + 1);
        case binaryMarker:
        case undefinedMarker:
        default:
            break; // JUCE skips or copies exactly payload bytes
    }

    pos = end;
    return true;
}

// JUCE reads an array's count and items straight from the stream; they must fill its size exactly.
bool StateStreamChecker::arrayItems (std::size_t end, int depth)
{
    if (depth > limits.maxDepth)
        return false;

    const auto outerSize = size;
    size = end; // the items may not run past the array

    std::int64_t numItems = 0;
    bool ok = count (numItems) && std::size_t (numItems) <= left() / minValueBytes;

    for (std::int64_t i = 0; ok && i < numItems; ++i)
        ok = countItem() && value (depth);

    ok = ok && pos == end;
    size = outerSize;
    return ok;
}
