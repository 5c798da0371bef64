#pragma once

#include <loom/Types.h>

#include <cstring>
#include <span>

namespace Loom
{

// Message tags and object identifiers of the sound patch: fixed numbers shared by sender and receiver.
namespace PatchTags
{
    inline constexpr MessageTag setup = 401812605;
    inline constexpr MessageTag valin = 631277446;
    inline constexpr MessageTag format = 927111127;
    inline constexpr MessageTag valout = 3439507757;
    inline constexpr MessageTag listout = 1102289776;
    inline constexpr MessageTag listin = 1455678595;
    inline constexpr MessageTag bangin = 1788625597;
    inline constexpr MessageTag bangout = 2183973814;
    inline constexpr MessageTag startupbang = 4052382741;
} // namespace PatchTags

namespace PatchObjects
{
    inline constexpr ObjectId dial14 = 173223112;
    inline constexpr ObjectId dial15 = 173223113;
    inline constexpr ObjectId dial27 = 173288714;
    inline constexpr ObjectId button33 = 769478979;
    inline constexpr ObjectId number7 = 1048864939;
    inline constexpr ObjectId message11 = 1431641134;
    inline constexpr ObjectId message16 = 1431641139;
    inline constexpr ObjectId message30 = 1431772331;
    inline constexpr ObjectId number17 = 3409625298;
    inline constexpr ObjectId number19 = 3409625300;
    inline constexpr ObjectId number24 = 3409690894;
    inline constexpr ObjectId loadbang5 = 3607014110;

    inline constexpr ObjectId msNumber13 = 1769537445;
    inline constexpr ObjectId msNumber21 = 1769603042;
    inline constexpr ObjectId toneNumber22 = 3829279721;

    // The overdrive's own boxes; numbers of our choosing, distinct from every other one.
    inline constexpr ObjectId overdriveNumber7 = 2284318751;
    inline constexpr ObjectId overdriveNumber9 = 2284318753;
    inline constexpr ObjectId overdriveNumber13 = 2284318757;
    inline constexpr ObjectId overdriveNumber35 = 2284318779;
} // namespace PatchObjects

// One entry of a part's table for turning a number back into its text.
struct TagName
{
    std::uint32_t number;
    const char* text;
};

// The text of a number in a table, or null when the table does not know it.
inline const char* findTagName (std::span<const TagName> table, std::uint32_t number) noexcept
{
    for (const auto& entry : table)
        if (entry.number == number)
            return entry.text;
    return nullptr;
}

inline bool hasText (const char* text) noexcept
{
    return text != nullptr && text[0] != '\0';
}

} // namespace Loom
