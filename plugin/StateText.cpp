#include "plugin/StateText.h"

namespace
{
// JUCE's decoder reads every character from '+' to 'z' as six bits and skips the others.
bool carriesBits (juce::juce_wchar c) noexcept
{
    return c >= '+' && c <= 'z';
}

// The decimal size before the dot, or nothing if it is not plain digits of at most maxBytes.
std::optional<std::size_t> sizeIn (juce::String::CharPointerType start, juce::String::CharPointerType dot) noexcept
{
    if (start == dot)
        return std::nullopt;

    std::size_t size = 0;

    for (auto p = start; p != dot; ++p)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            return std::nullopt;

        size = size * 10 + (std::size_t) (c - '0');

        if (size > (std::size_t) StateText::maxBytes)
            return std::nullopt;
    }

    return size;
}
} // namespace

std::optional<juce::MemoryBlock> StateText::decode (const juce::String& text)
{
    const auto start = text.getCharPointer();
    const auto dot = start.indexOf ((juce::juce_wchar) '.');

    if (dot < 0)
        return std::nullopt;

    const auto size = sizeIn (start, start + dot);

    if (! size.has_value())
        return std::nullopt;

    std::size_t characters = 0;

    for (auto p = start + dot + 1; ! p.isEmpty(); ++p)
        if (carriesBits (*p))
            ++characters;

    if (characters * 6 < *size * 8)
        return std::nullopt;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text))
        return std::nullopt;

    return block;
}
