#pragma once

#include <cstdint>
#include <string>

namespace test
{
// A state in the older binary two-slot form, as the older product wrote it; by default B is current, slot A
// holds an amount of 10 and slot B one of 20.
struct LegacyBlob
{
    bool bypass = false;
    std::uint32_t word1 = 0, word2 = 1; // B current
    std::string nameA = "Name A", nameB = "Name B";
    std::string menu = R"(<MENU><ITEM namee="OFF" tickk="0"/><ITEM namee="8X" tickk="1"/></MENU>)";
    std::string slotA = slot (R"(<PARAM id="tavrinel" value="10"/>)");
    std::string slotB = slot (R"(<PARAM id="tavrinel" value="20"/>)");

    static std::string slot (const std::string& params) { return "<SLOT>" + params + "</SLOT>"; }

    std::string unused = "x"; // strings 3, 4, 6 and 7

    std::string bytes() const
    {
        using namespace std::string_literals;
        std::string out = "KSH1"s + char (bypass ? 1 : 0) + "\x2a\0\0\0"s;
        for (auto word : { word1, word2 })
            for (int i = 0; i < 4; ++i)
                out += char ((word >> (8 * i)) & 0xff);
        for (const auto& s : { nameA, nameB, unused, unused, menu, unused, unused, slotA, slotB })
            out += s + '\0';
        return out;
    }
};
} // namespace test
