/*
 * Builds binary two-slot states with LegacyBlob, hands them to setStateInformation and checks the
 * resulting current slot, parameters, other-slot snapshot and preset name. SetUp puts the
 * processor in a known state that differs from what the blobs carry, so a value that survives
 * shows a field was ignored. Beyond the field-by-field cases, it checks that short, oversized and
 * heavily crowded data leave the saved state byte-identical. Restore cost is bounded by thread CPU
 * time.
 */
#include "LegacyBlob.h"
#include "StateTestSupport.h"
#include "support/CrowdedXml.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace stateTest;
using namespace std::string_literals;

namespace
{
using Legacy = test::LegacyBlob;

// The defaults are what an unmodified LegacyBlob must give: slot B current (index 1) with amount
// 20, and slot A's 10 in the other slot. Bypass is off from the blob's byte, oversampling is index
// 3 from the ticked 8X item, and ClipKnee stays at SetUp's 50 because no slot mentions it.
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

    // Amount 5, bypass on and oversampling 0 all differ from what an unmodified blob yields. A
    // case that expects one of these values therefore shows the restore left that field untouched.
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
    struct Case { const char* name; std::string blob; Expect expect; };
    // tweak builds the default blob with one change applied, and want does the same for the
    // default expectation, so each case states only how it differs.
    const auto tweak = [] (auto change) { Legacy l; change (l); return l.bytes(); };
    const auto want = [] (auto change) { Expect e; change (e); return e; };

    // Oversampling reads as an index: a ticked OFF gives 0 and 8X gives 3. With no menu, nothing
    // ticked or a broken menu it falls back to 1, the 2x choice, and an unrecognised label gives
    // 4. In the mixed-case row, lower-case param tags still apply, while the id Tavrinel differs
    // in case and is ignored, so amount stays 20; ClipKnee with no value becomes 0.
    const Case cases[] = {
        { "B current", Legacy().bytes(), {} },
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
        { "tags in any case, ids exact, NaN skipped, missing value is 0",
          tweak ([] (Legacy& l) { l.slotB = Legacy::slot (R"(<param id="tavrinel" value="20"/><Param id="tavrinel" value="nan"/>)"
                                                          R"(<PARAM id="Tavrinel" value="70"/><PARAM id="ClipKnee"/>)"); }),
          want ([] (Expect& e) { e.clipKnee = 0; }) },
        { "values outside the range are clamped, infinities skipped",
          tweak ([] (Legacy& l) { l.slotB = Legacy::slot (R"(<PARAM id="tavrinel" value="500"/><PARAM id="ClipKnee" value="-3"/>)"
                                                          R"(<PARAM id="ClipKnee" value="-inf"/>)"); }),
          want ([] (Expect& e) { e.amount = 100; e.clipKnee = 0; }) },

        // Each field stands on its own: a broken one is treated as missing and the rest is applied.
        { "header only: both slots empty", Legacy().bytes().substr (0, 17),
          want ([] (Expect& e) { e.amount = 5; e.otherValid = false; e.name = "Before"; e.oversampling = 1; }) },
        { "both slots empty", tweak ([] (Legacy& l) { l.slotA.clear(); l.slotB.clear(); l.bypass = true; }),
          want ([] (Expect& e) { e.amount = 5; e.otherValid = false; e.bypass = 1; }) },
        { "current slot cut short", Legacy().bytes().substr (0, Legacy().bytes().size() - 8),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
        { "broken current slot", tweak ([] (Legacy& l) { l.slotB = "<SLOT><PARAM id=\"tavrinel\" value=\"3\"></SLOT>"; }),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
        { "broken other slot", tweak ([] (Legacy& l) { l.slotA = "<SLOT><PARAM id=\"tavrinel\" value=\"3\"></SLOT>"; }),
          want ([] (Expect& e) { e.otherAmount = 5; }) },
        { "document type with an outside entity in the current slot", tweak ([] (Legacy& l) {
              // A document type declaring an external entity makes the current slot unreadable, so
              // it is handled like an empty slot. The other slot's amount 10 becomes current and
              // no other slot is kept.
              l.slotB = "<!DOCTYPE S [<!ENTITY e SYSTEM \"/etc/passwd\">]><SLOT><PARAM id=\"tavrinel\" value=\"&e;\"/></SLOT>"; }),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
        { "nesting past the limit in the current slot", tweak ([] (Legacy& l) { l.slotB.clear(); for (int i = 0; i < 5000; ++i) l.slotB += "<a>"; }),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
        { "broken menu gives 2x", tweak ([] (Legacy& l) { l.menu = "<M><I namee=\"8X\" tickk=\"1\">"; }),
          want ([] (Expect& e) { e.oversampling = 1; }) },
        { "bad UTF-8 in the unused strings", tweak ([] (Legacy& l) { l.unused = "\xc0\xaf\xff"; }), {} },
        { "bad UTF-8 in the other slot's name", tweak ([] (Legacy& l) { l.nameA = "\xc0\xaf"; }), {} },
        { "bad UTF-8 in the current slot's name keeps the name", tweak ([] (Legacy& l) { l.nameB = "B\xff"; }),
          want ([] (Expect& e) { e.name = "Before"; }) },
        { "bad UTF-8 in the current slot", tweak ([] (Legacy& l) { l.slotB = Legacy::slot ("<PARAM id=\"tavrinel\" value=\"20\" n=\"\xed\xa0\x80\"/>"); }),
          want ([] (Expect& e) { e.amount = 10; e.otherValid = false; }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture runs SetUp only once per test, so each case repeats it by hand before the
        // restore.
        SetUp();
        processor.copyToOtherSlot(); // a stale other slot must not survive
        apply (c.blob);
        EXPECT_EQ (processor.currentSlot, c.expect.slot);
        EXPECT_EQ (valueOf (processor, "tavrinel"), c.expect.amount);
        // A mismatch here ends the whole test, not just this case, because ASSERT returns from the
        // test body.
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

TEST_F (LegacyState, DataShorterThanTheHeaderOrPastTheCapChangesNothing)
{
    const auto before = blobOf (processor);
    const auto full = Legacy().bytes();
    // 2 << 20 adds 2,097,152 filler bytes to a complete blob. full.substr (0, 16) is one byte
    // short of the 17-byte header: the four letters, the bypass byte, four more bytes and the two
    // four-byte slot words.
    const auto huge = full + std::string (2 << 20, 'x');

    for (const auto& blob : { "KSH"s, full.substr (0, 4), full.substr (0, 16), huge })
    {
        apply (blob);
        EXPECT_EQ (blobOf (processor), before) << blob.size() << " bytes";
    }
}

// XML far more crowded than the older product ever wrote, in any of the three fields, makes the whole state no
// state of ours: it is refused before JUCE's parser would spend seconds on it, and nothing changes.
TEST_F (LegacyState, CrowdedXmlInAnyFieldRefusesTheWholeStateAtOnce)
{
    using namespace crowdedXml;
    const std::pair<const char*, std::string> shapes[] = {
        { "one element of 150,000 names", "<S>" + oneCrowdedElement ("PARAM", 150000) + "</S>" },
        { "100,000 elements of distinct tags", "<S>" + distinctTags (100000) + "</S>" },
        { "60,000 elements of one distinct attribute each", "<S>" + oneDistinctAttributeEach ("PARAM", 60000) + "</S>" },
        { "115,000 references in one value", "<S><PARAM id=\"tavrinel\" value=\"" + juce::String::repeatedString ("&#x10000;", 115000).toStdString() + "\"/></S>" },
        { "1 MB of text, then 256 references in one value", "<S><PARAM id=\"n\" value=\"" + std::string (1'000'000, 'x')
                                                                 + juce::String::repeatedString ("a&#65;", 256).toStdString() + "\"/></S>" },
    };
    // Member pointers let each crowded shape be planted in the menu, the other slot or the current
    // slot in turn, giving 15 runs in all.
    const std::pair<const char*, std::string Legacy::*> fields[] = {
        { "menu", &Legacy::menu }, { "other slot", &Legacy::slotA }, { "current slot", &Legacy::slotB }
    };

    for (const auto& [shape, xml] : shapes)
        for (const auto& [field, member] : fields)
        {
            SCOPED_TRACE (std::string (shape) + " in the " + field);
            SetUp();
            const auto before = blobOf (processor);
            Legacy legacy;
            legacy.*member = xml;

            // Thread CPU time keeps the 200 ms bound from depending on other load on the machine.
            const auto started = testTime::threadCpuMs();
            apply (legacy.bytes());
            const auto ms = testTime::threadCpuMs() - started;

            EXPECT_EQ (blobOf (processor), before);
            EXPECT_LT (ms, 200.0);
        }
}

// JUCE's parser takes time growing with the references in a value times the text before them; whatever state the
// reader accepts costs about what restoring one of a plain value of the same size does.
TEST_F (LegacyState, EveryStateItAcceptsIsReadInAboutTheTimeOfAPlainOne)
{
    testTime::allocateAsAFreshProcessDoes();
    const auto msToRestore = [&] (const std::string& value)
    {
        SetUp();
        Legacy legacy;
        legacy.slotB = Legacy::slot (R"(<PARAM id="tavrinel" value="20"/><PARAM id="note" value=")" + value + "\"/>");
        const auto started = testTime::threadCpuMs();
        apply (legacy.bytes());
        return testTime::threadCpuMs() - started;
    };

    // The baseline is a plain one-megabyte value with no references, against which each accepted
    // variant is measured.
    const auto plainMs = msToRestore (std::string (1'000'000, 'x'));
    ASSERT_EQ (valueOf (processor, "tavrinel"), 20.0f);

    for (const size_t text : { 0, 64 << 10, 1'000'000 })
        for (const int references : { 16, 256 })
        {
            SCOPED_TRACE (std::to_string (text) + " bytes, then " + std::to_string (references) + " references");
            const auto ms = msToRestore (std::string (text, 'x') + juce::String::repeatedString ("a&#65;", references).toStdString());

            // The reader may refuse some of these values. Only a restore that actually applied the
            // slot, seen as amount 20, is held to the bound.
            if (valueOf (processor, "tavrinel") == 20.0f)
            {
                // The 2 ms floor keeps a very fast baseline from making the bound unreachable: a 1
                // ms plain restore still allows up to 8 ms.
                EXPECT_LT (ms, 4.0 * std::max (plainMs, 2.0)) << "read in " << ms << " ms; plain: " << plainMs << " ms";
            }
        }
}
