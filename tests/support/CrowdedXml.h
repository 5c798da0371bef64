#pragma once

// XML shapes whose parse costs JUCE time growing with the square of their number of distinct names: every tag
// and attribute name goes into one process-wide sorted pool, and names in descending order each go in at the
// front. Shared by the XML, settings, state and host tests; header-only on the standard library.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace crowdedXml
{
// Distinct names of one to three characters, in descending order.
inline std::vector<std::string> descendingNames (int count)
{
    const std::string first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string rest = first + "0123456789_";
    std::vector<std::string> names;

    for (const char a : first)
        names.emplace_back (1, a);

    // Shorter names first: each is extended by every character before any longer one is.
    for (size_t i = 0; names.size() < (size_t) count; ++i)
        for (const char c : rest)
            if (names.size() < (size_t) count)
                names.push_back (names[i] + c);

    names.resize ((size_t) count);
    std::sort (names.begin(), names.end(), std::greater<>());
    return names;
}

// One element holding count attributes of distinct names (no blanks between them: JUCE needs none).
inline std::string oneCrowdedElement (const std::string& tag, int count)
{
    std::string text = "<" + tag + " ";

    for (const auto& name : descendingNames (count))
        text += name + "=\"\"";

    return text + "/>";
}

// count empty elements of distinct tag names.
inline std::string distinctTags (int count)
{
    std::string text;

    for (const auto& name : descendingNames (count))
        text += "<" + name + "/>";

    return text;
}

// count elements of one tag, each with one attribute of a name no other uses.
inline std::string oneDistinctAttributeEach (const std::string& tag, int count)
{
    std::string text;

    for (const auto& name : descendingNames (count))
        text += "<" + tag + " " + name + "=\"\"/>";

    return text;
}
} // namespace crowdedXml
