#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace stateTest;
using namespace std::string_literals;

namespace
{
struct Legacy
{
    bool bypass = false;
    std::uint32_t word1 = 0, word2 = 1; // B current
    std::string nameA = "Name A", nameB = "Name B";
    std::string menu = R"(<MENU><ITEM namee="OFF" tickk="0"/><ITEM namee="8X" tickk="1"/></MENU>)";
    std::string slotA = slot (R"(<PARAM id="tavrinel" value="10"/>)");
    std::string slotB = slot (R"(<PARAM id="tavrinel" value="20"/>)");

    static std::string slot (const std::string& params) { return "<SLOT>" + params + "</SLOT>"; }

    std::string bytes() const
    {
        std::string out = "KSH1"s + char (bypass ? 1 : 0) + "\x2a\0\0\0"s;
        for (auto word : { word1, word2 })
            for (int i = 0; i < 4; ++i)
                out += char ((word >> (8 * i)) & 0xff);
        for (const auto& s : { nameA, nameB, "x"s, "y"s, menu, "z"s, "w"s, slotA, slotB })
            out += s + '\0';
        return out;
    }
};

struct Expect
{
    int slot = 1;
    float amount = 20, otherAmount = 10;
    bool otherValid = true;
    float bypass = 0, oversampling = 3;
    const char* name = "Name B";
    float clipKnee = 50;
};

class LegacyState : public ::testing::Test
{
protected:
    TavrinelProcessor processor;

    void SetUp() override
    {
        setValue (processor, "tavrinel", 5.0f);
        setValue (processor, "Bypass", 1.0f);
        setValue (processor, "Oversampling", 0.0f);
        setValue (processor, "ClipKnee", 50.0f);
        processor.setPresetName ("Before");
    }

    void apply (const std::string& blob) { processor.setStateInformation (blob.data(), (int) blob.size()); }
};
} // namespace

TEST_F (LegacyState, FieldsAreApplied)
{
    struct Case { const char* name; Legacy blob; Expect expect; };
    const auto tweak = [] (auto change) { Legacy l; change (l); return l; };
    const auto want = [] (auto change) { Expect e; change (e); return e; };

    const Case cases[] = {
        { "B current", {}, {} },
        { "other words make A current", tweak ([] (Legacy& l) { l.word1 = 1; l.word2 = 0; }),
          want ([] (Expect& e) { e.slot = 0; e.amount = 10; e.otherAmount = 20; e.name = "Name A"; }) },
        { "words 0 and 2 make A current", tweak ([] (Legacy& l) { l.word2 = 2; }),
          want ([] (Expect& e) { e.slot = 0; e.amount = 10; e.otherAmount = 20; e.name = "Name A"; }) },
        { "empty current slot leaves the other values current", tweak ([] (Legacy& l) { l.slotB.clear(); }),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
        { "no menu sets 2x", tweak ([] (Legacy& l) { l.menu.clear(); }), want ([] (Expect& e) { e.oversampling = 1; }) },
        { "nothing ticked sets 2x", tweak ([] (Legacy& l) { l.menu = R"(<M><I namee="4X" tickk="no"/></M>)"; }),
          want ([] (Expect& e) { e.oversampling = 1; }) },
        { "later ticked item wins", tweak ([] (Legacy& l) { l.menu = R"(<M><I namee="4X" tickk=" yes"/><I namee="OFF" tickk="True"/></M>)"; }),
          want ([] (Expect& e) { e.oversampling = 0; }) },
        { "unknown label sets 16x", tweak ([] (Legacy& l) { l.menu = R"(<M><I namee="32x" tickk="1"/></M>)"; }),
          want ([] (Expect& e) { e.oversampling = 4; }) },
        { "bypass byte overrides slot XML", tweak ([] (Legacy& l) { l.slotB = Legacy::slot (R"(<PARAM id="tavrinel" value="20"/><PARAM id="Bypass" value="1"/>)"); }), {} },
        { "bypass byte set", tweak ([] (Legacy& l) { l.bypass = true; }), want ([] (Expect& e) { e.bypass = 1; }) },
        { "empty name keeps the name", tweak ([] (Legacy& l) { l.nameB.clear(); }), want ([] (Expect& e) { e.name = "Before"; }) },
        { "tags in any case, ids exact, unusable values skipped, missing value is 0",
          tweak ([] (Legacy& l) { l.slotB = Legacy::slot (R"(<param id="tavrinel" value="20"/><Param id="tavrinel" value="nan"/>)"
                                                          R"(<PARAM id="Tavrinel" value="70"/><PARAM id="tavrinel" value="500"/><PARAM id="ClipKnee"/>)"); }),
          want ([] (Expect& e) { e.clipKnee = 0; }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        processor.copyToOtherSlot(); // a stale other slot must not survive
        apply (c.blob.bytes());
        EXPECT_EQ (processor.currentSlot, c.expect.slot);
        EXPECT_EQ (valueOf (processor, "tavrinel"), c.expect.amount);
        ASSERT_EQ (processor.otherSlotParams.isValid(), c.expect.otherValid);
        if (c.expect.otherValid)
        {
            EXPECT_EQ ((float) processor.otherSlotParams["tavrinel"], c.expect.otherAmount);
        }
        EXPECT_EQ (valueOf (processor, "Bypass"), c.expect.bypass);
        EXPECT_EQ (valueOf (processor, "Oversampling"), c.expect.oversampling);
        EXPECT_EQ (valueOf (processor, "ClipKnee"), c.expect.clipKnee);
        EXPECT_EQ (processor.getPresetName(), c.expect.name);
    }
}

TEST_F (LegacyState, DataThatDoesNotParseChangesNothing)
{
    const auto before = blobOf (processor);
    const auto full = Legacy().bytes();
    const auto tweak = [] (auto change) { Legacy l; change (l); return l.bytes(); };
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";

    const std::pair<const char*, std::string> cases[] = {
        { "three bytes", "KSH"s },
        { "header cut short", full.substr (0, 16) },
        { "header only", full.substr (0, 17) },
        { "slot XML cut short", full.substr (0, full.size() - 8) },
        { "both slots empty", tweak ([] (Legacy& l) { l.slotA.clear(); l.slotB.clear(); }) },
        { "broken slot XML", tweak ([] (Legacy& l) { l.slotA = "<SLOT><PARAM id=\"tavrinel\" value=\"3\"></SLOT>"; }) },
        { "broken menu XML", tweak ([] (Legacy& l) { l.menu = "<M><I namee=\"8X\" tickk=\"1\">"; }) },
        { "bad UTF-8 in a name", tweak ([] (Legacy& l) { l.nameA = "\xc0\xaf"; }) },
        { "document type with an outside entity", tweak ([] (Legacy& l) {
              l.slotB = "<!DOCTYPE S [<!ENTITY e SYSTEM \"/etc/passwd\">]><SLOT><PARAM id=\"tavrinel\" value=\"&e;\"/></SLOT>"; }) },
        { "nesting past the limit", tweak ([&] (Legacy& l) { l.slotB = deep; }) },
    };

    for (const auto& [name, blob] : cases)
    {
        apply (blob);
        EXPECT_EQ (blobOf (processor), before) << name;
    }
}
