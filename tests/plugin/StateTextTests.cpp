/*
 * Tests StateText::decode, which turns JUCE's "size.base64" text back into a MemoryBlock. It must
 * return every size JUCE writes, up to maxBytes, byte for byte. It must refuse malformed size
 * prefixes, sizes past the cap and texts with too few data characters for their stated size.
 */
#include "plugin/StateText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::MemoryBlock bytes (std::size_t size)
{
    juce::MemoryBlock block (size);

    // A repeating non-trivial pattern, so a decoder that drops or shifts one byte changes the
    // result.
    for (std::size_t i = 0; i < size; ++i)
        block[i] = (char) (i * 37 + 11);

    return block;
}

// JUCE's own comparison hands memcmp a null pointer for empty blocks.
std::string asBytes (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// What JUCE writes comes back byte for byte, up to the cap.
TEST (StateText, DecodesWhatJuceEncodesUpToTheCap)
{
    // Sizes 0 to 3 cover the empty block and short final characters; maxBytes checks that the cap
    // itself is still accepted.
    for (const std::size_t size : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 },
                                    std::size_t { 1000 }, (std::size_t) StateText::maxBytes })
    {
        SCOPED_TRACE (size);
        const auto original = bytes (size);
        const auto decoded = StateText::decode (original.toBase64Encoding());
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (asBytes (*decoded), asBytes (original));
    }
}

TEST (StateText, RefusesASizeOutOfRangeOrCharactersTooFewForIt)
{
    auto longest = bytes ((std::size_t) StateText::maxBytes + 1).toBase64Encoding();
    // Dropping one character leaves too few for the stated size of 100.
    auto shortByOne = bytes (100).toBase64Encoding().dropLastCharacters (1);

    // Also refused: a sign, whitespace or 0x before the size, a missing size or dot, a size past
    // 64 bits, and ten data characters where eight bytes need eleven, whitespace included or not.
    for (const juce::String& text : { juce::String ("-1.ABCDEFGH"), juce::String ("2000000000."),
                                      juce::String ("18446744073709551617.AB"), longest, shortByOne,
                                      juce::String ("8.ABCDEFGHIJ"), juce::String ("8.ABCDE \n\tFGHIJ"),
                                      juce::String ("+8.ABCDEFGHIJK"), juce::String (" 8.ABCDEFGHIJK"),
                                      juce::String ("0x8.ABCDEFGHIJK"), juce::String (".ABCDEFGHIJK"),
                                      juce::String ("ABCDEFGHIJK"), juce::String() })
    {
        SCOPED_TRACE (text.substring (0, 40));
        EXPECT_FALSE (StateText::decode (text).has_value());
    }
}

// Eight bytes take 11 characters; JUCE's decoder skips what it can't read, so whitespace doesn't count.
TEST (StateText, CountsOnlyTheCharactersThatCarryBits)
{
    const auto original = bytes (8);
    auto text = original.toBase64Encoding();
    // 13 is the two characters of "8." plus the 11 that carry the bits.
    ASSERT_EQ (text.length(), 13);
    // A newline and a space inserted inside the data still decode to the same eight bytes.
    EXPECT_EQ (StateText::decode (text.substring (0, 7) + "\n " + text.substring (7)), original);
}
} // namespace
