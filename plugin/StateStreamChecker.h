#pragma once

#include <cstddef>
#include <cstdint>

// Walks a JUCE value-tree stream before juce::ValueTree::readFromData sees it. JUCE's reader trusts
// every count (a count near 2^31 makes it allocate without end or spin past the data) and recurses
// once per level, so only streams that are whole, bounded and plain get through: every count fits
// in the bytes left, every string is ended and valid UTF-8, every value has the size its kind needs.
class StateStreamChecker
{
public:
    struct Limits
    {
        int maxDepth = 16;    // nested trees and nested arrays together
        int maxItems = 8192;  // trees, properties and array elements together
    };

    // True when data starts with one complete tree of a non-empty type; bytes after it are ignored,
    // as JUCE's reader ignores them.
    static bool check (const void* data, std::size_t size, Limits limits);
    static bool check (const void* data, std::size_t size) { return check (data, size, Limits {}); }

private:
    StateStreamChecker (const unsigned char* data, std::size_t size, Limits limits) noexcept;

    bool tree (int depth);
    bool value (int depth);
    bool arrayItems (std::size_t end, int depth);
    bool count (std::int64_t& out);
    bool string (bool mayBeEmpty);
    bool countItem();
    std::size_t left() const noexcept { return size - pos; }

    const unsigned char* bytes;
    std::size_t size;
    std::size_t pos = 0;
    Limits limits;
    int items = 0;
};
