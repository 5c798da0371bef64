/*
 * Tests how the processor finds its preset folder and how it lists, saves and loads presets. A
 * preset comes in two forms: plain XML text (.keshpr), or a libsodium secretbox written as
 * hexadecimal (.keshp) and sealed with a fixed test key and nonce. The PresetFiles fixture writes
 * each file into the processor's preset folder and starts every test with an amount of 5 and the
 * name "Before", so a refused load shows up as both staying unchanged. seal and sealedForm share
 * testKey and testNonce, so sealed content built here can be opened by the processor. Further
 * cases cover a full disk, links and read-only files saved as an ordinary user, malformed or
 * crowded XML, and load times that must grow linearly with file size.
 */
#include "StateTestSupport.h"

#include "kesh/DroppedPrivileges.h"
#include "kesh/ScratchFolder.h"
#include "plugin/SealedPreset.h"
#include "support/SmallDisk.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace stateTest;

namespace
{
// Each key byte follows its index, so seal and sealedForm build the same key without storing one.
SealedPreset::Key testKey()
{
    SealedPreset::Key key {};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = (unsigned char) (0xa0 + i);
    return key;
}

// The nonce is fixed in the same way; seal and sealedForm must agree on it, or no sealed case
// opens.
SealedPreset::Nonce testNonce()
{
    SealedPreset::Nonce nonce {};
    for (size_t i = 0; i < nonce.size(); ++i)
        nonce[i] = (unsigned char) (3 * i + 1);
    return nonce;
}

// Hexadecimal text of a box sealed with the test key, as the older product wrote it.
juce::String seal (const std::string& plaintext, const SealedPreset::Key& key = testKey())
{
    // sodium_init returns 0 on its first call and 1 once the library is already initialised, and
    // is negative only on failure, so calling it for every seal passes.
    EXPECT_GE (sodium_init(), 0);
    // crypto_secretbox_easy writes the MAC followed by the ciphertext, so the box is the plaintext
    // length plus crypto_secretbox_MACBYTES.
    std::vector<unsigned char> box (plaintext.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy (box.data(), reinterpret_cast<const unsigned char*> (plaintext.data()), plaintext.size(),
                           testNonce().data(), key.data());
    // A group size of 0 puts nothing between byte pairs, so each byte becomes exactly two digits;
    // content in the timing test halves its budget for sealed text on that basis.
    return juce::String::toHexString (box.data(), (int) box.size(), 0);
}

class PresetFiles : public ::testing::Test
{
protected:
    TavrinelProcessor processor;
    // Opens sealed files with the same key and nonce that seal uses.
    SealedPreset sealedForm { testKey(), testNonce() };
    juce::File folder;

    void SetUp() override
    {
        // The assertion stops a test whose preset folder lies outside the test data directory,
        // before it writes there or TearDown deletes it.
        folder = processor.getPresetFolder();
        ASSERT_TRUE (folder.isAChildOf (testDataDir()));
        // 5 and "Before" are the markers that a refused load must leave in place.
        setValue (processor, "tavrinel", 5.0f);
        processor.setPresetName ("Before");
    }

    // Deletes the whole preset folder, so no test sees files another test wrote.
    void TearDown() override { folder.deleteRecursively(); }

    // Replaces any earlier file of that name. A failed write is recorded as a failure, but the
    // file is still returned.
    juce::File put (const juce::String& name, const std::string& content)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (content.data(), content.size()));
        return file;
    }

    // Loads through sealedForm, so content sealed by seal can be opened.
    bool load (const juce::String& name, const std::string& content) { return processor.loadPreset (put (name, content), sealedForm); }
};

// Oversampling 1.0, AutoGainComp 0 and ClipKnee 12 all differ from their defaults, so applying
// them is visible; Link and Bypass are absent.
const char* const plainPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<TavrinelPreset version="2"><Params tavrinel="40" Oversampling="1.0" AutoGainComp="0" ClipKnee="12"/></TavrinelPreset>)";

// Mixes PARAM with a lower-case param, an unknown ID, an empty ID and a PARAM without a value. The
// tests expect tavrinel 40 and ClipKnee 12 from it, Bypass left at 0 despite its value of 1, and
// InputGain read as 0.
const char* const sealedPlaintext = R"(<preset Compensation="True"><PARAM id="tavrinel" value="40"/><PARAM id="Oversampling" value="1"/>)"
                                    R"(<param id="AutoGainComp" value="0"/><PARAM id="ClipKnee" value="12"/><PARAM id="Bypass" value="1"/>)"
                                    R"(<PARAM id="NoSuch" value="1"/><PARAM id="" value="1"/><PARAM id="InputGain"/></preset>)";
} // namespace

// Each case sets KESH_TEST_DATA_DIR and expects the preset folder under the matching root, created
// if missing. An empty value falls back to Documents under HOME, a relative path resolves against
// the working folder, and a leading ~ resolves against HOME.
TEST (PresetFolder, UsesTheTestFolderWhenSetAndNotEmptyAndCreatesIt)
{
    TavrinelProcessor processor;
    // Keeps the variable and the working folder so the end of the test can put both back for later
    // tests.
    const auto kept = testDataDir().getFullPathName();
    const auto keptWorkingFolder = juce::File::getCurrentWorkingDirectory();
    const auto work = runRoot().getChildFile ("work");
    ASSERT_TRUE (work.createDirectory());
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    // HOME is this run's own folder, so "~" and the documents folder both lie inside it.
    const auto missing = runRoot().getChildFile ("missing").getChildFile ("deeper");
    struct Case { const char* value; juce::File root; };
    const Case cases[] = {
        { "", runRoot().getChildFile ("Documents") },
        { kept.toRawUTF8(), testDataDir() },
        { missing.getFullPathName().toRawUTF8(), missing },
        { "relative/folder", work.getChildFile ("relative/folder") },
        { "~/from-home", runRoot().getChildFile ("from-home") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Deleting the folder first lets the isDirectory check show that getPresetFolder creates
        // it.
        c.root.getChildFile ("Tavrinel Presets").deleteRecursively();
        ::setenv ("KESH_TEST_DATA_DIR", c.value, 1);
        EXPECT_EQ (processor.getPresetFolder(), c.root.getChildFile ("Tavrinel Presets"));
        EXPECT_TRUE (c.root.getChildFile ("Tavrinel Presets").isDirectory());
    }

    ::setenv ("KESH_TEST_DATA_DIR", kept.toRawUTF8(), 1);
    // Later relative paths would otherwise resolve inside work.
    keptWorkingFolder.setAsCurrentWorkingDirectory();
}

TEST_F (PresetFiles, ListingShowsBothExtensionsSortedWithoutSubfolders)
{
    // B.keshp is expected between a and c, so the listing sorts without regard to case; notes.txt
    // and the file in sub must not appear.
    put ("c.keshpr", plainPreset);
    put ("B.keshp", plainPreset);
    put ("a.keshpr", plainPreset);
    put ("notes.txt", "x");
    folder.getChildFile ("sub").createDirectory();
    put ("sub/d.keshpr", plainPreset);

    juce::StringArray names;
    for (const auto& file : processor.listPresets())
        names.add (file.getFileName());
    EXPECT_EQ (names, juce::StringArray ({ "a.keshpr", "B.keshp", "c.keshpr" }));
}

TEST_F (PresetFiles, SaveWritesJuceXmlTextAndLoadsBack)
{
    // Bypass is set here, yet the written text has no Bypass attribute, and the copy below reads
    // Bypass as 0.
    setValue (processor, "InputGain", -6.5f);
    setValue (processor, "tavrinel", 40.0f);
    setValue (processor, "ClipMode", 2.0f);
    setValue (processor, "Clip", 1.0f);
    setValue (processor, "Bypass", 1.0f);

    // The upper-case extension is written in lower case, and the preset name becomes the file name
    // without the extension.
    ASSERT_TRUE (processor.savePreset (folder.getChildFile ("Warm Bus.KESHPR")));
    const auto written = folder.getChildFile ("Warm Bus.keshpr");
    EXPECT_EQ (processor.getPresetName(), "Warm Bus");
    // JUCE's XML writer uses CRLF line endings and wraps long attribute lists; attributes follow
    // the parameter order, with Bypass left out.
    EXPECT_EQ (written.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<TavrinelPreset version=\"2\">\r\n"
               "  <Params AutoGainComp=\"1.0\" Link=\"0.0\" InputGain=\"-6.5\" OutputGain=\"0.0\"\r\n"
               "          tavrinel=\"40.0\" Oversampling=\"3.0\" Clip=\"1.0\" ClipMode=\"2.0\"\r\n"
               "          ClipKnee=\"50.0\"/>\r\n"
               "</TavrinelPreset>\r\n");

    // A second processor shows that the file alone carries the values, compared through their XML
    // snapshots.
    TavrinelProcessor other;
    ASSERT_TRUE (other.loadPreset (written));
    EXPECT_EQ (other.snapshotParams().toXmlString(), processor.snapshotParams().toXmlString());
    EXPECT_EQ (valueOf (other, "Bypass"), 0.0f);
    EXPECT_EQ (other.getPresetName(), "Warm Bus");

    // A name without an extension gets ours added.
    ASSERT_TRUE (processor.savePreset (folder.getChildFile ("Plain")));
    EXPECT_TRUE (folder.getChildFile ("Plain.keshpr").existsAsFile());

    // A dismissed chooser and a write that fails change nothing.
    EXPECT_FALSE (processor.savePreset (juce::File()));
    // The missing subfolder makes this write fail; the name stays "Plain" from the last good save.
    EXPECT_FALSE (processor.savePreset (folder.getChildFile ("missing/Sub.keshpr")));
    EXPECT_EQ (processor.getPresetName(), "Plain");
}

TEST_F (PresetFiles, SaveOnAFullDiskFailsAndKeepsTheOldPresetWhole)
{
    // Needs a small disk it can mount; where none can be mounted, the test returns as passed.
    if (! SmallDisk::mayMountHere())
        return;

    SmallDisk disk (256);
    const auto target = disk.file ("Warm Bus.keshpr");
    setValue (processor, "tavrinel", 31.0f);
    ASSERT_TRUE (processor.savePreset (target));
    const auto before = target.loadFileAsString();
    // With the disk full, the save below cannot write its new content.
    disk.fill();

    setValue (processor, "tavrinel", 63.0f);
    processor.setPresetName ("Before");
    EXPECT_FALSE (processor.savePreset (target));
    // The old file must stay byte for byte as it was, so a failed save must not truncate the
    // target. The count of 2 entries checks that no extra file is left behind.
    EXPECT_EQ (target.loadFileAsString(), before);
    EXPECT_EQ (processor.getPresetName(), "Before");
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // The kept file still loads, with its earlier amount of 31.
    ASSERT_TRUE (processor.loadPreset (target));
    EXPECT_EQ (valueOf (processor, "tavrinel"), 31.0f);
}

// Musicians type version numbers: only our own extensions come off a typed name, and a name of blanks is none.
TEST_F (PresetFiles, SaveTakesOnlyOurExtensionsOffTheTypedName)
{
    // White space of any kind comes off both ends (U+3000 is the space an input method types, U+00A0 a no-break one).
    struct Case { const char* typed; const char* written; };
    // Only .keshpr and .keshp, in any case, come off the name. Notes.txt keeps .txt, Twice keeps
    // its inner .keshp, and "Trailing." keeps its dot, so the file name has two dots before the
    // extension.
    const Case cases[] = { { "Mix v1.2", "Mix v1.2.keshpr" },         { "Mix v1.5.keshpr", "Mix v1.5.keshpr" },
                           { "Old One.KeshP", "Old One.keshpr" },     { "Notes.txt", "Notes.txt.keshpr" },
                           { "Twice.keshp.keshpr", "Twice.keshp.keshpr" }, { "Trailing.", "Trailing..keshpr" },
                           { " Warm Bus Glue ", "Warm Bus Glue.keshpr" }, { "\xe3\x80\x80Wide\xc2\xa0.keshpr\t", "Wide.keshpr" } };
    for (const auto& c : cases)
    {
        const auto typed = juce::String::fromUTF8 (c.typed);
        SCOPED_TRACE (c.typed);
        ASSERT_TRUE (processor.savePreset (folder.getChildFile (typed)));
        const auto written = folder.getChildFile (c.written);
        EXPECT_TRUE (written.existsAsFile());
        // The preset name is the written file name without its extension, so the trimmed form is
        // what the processor reports.
        EXPECT_EQ (processor.getPresetName(), written.getFileNameWithoutExtension());
    }
    // Eight files for eight cases shows that no two typed names collapsed onto one.
    EXPECT_EQ (processor.listPresets().size(), (int) std::size (cases)) << "each name its own file";

    // Each of these names trims to nothing, or to nothing but one of our extensions; every save is
    // refused and writes no file, and the name stays "Wide" from the last case above.
    for (auto* blank : { "   ", ".keshpr", " \t.KESHP", "\xe3\x80\x80\xe3\x80\x80", "\xe3\x80\x80.keshpr", "\xe2\x80\x83\xc2\xa0" })
        EXPECT_FALSE (processor.savePreset (folder.getChildFile (juce::String::fromUTF8 (blank)))) << "'" << blank << "'";
    EXPECT_EQ (processor.listPresets().size(), (int) std::size (cases));
    EXPECT_EQ (processor.getPresetName(), "Wide");
}

// Saving over a preset that is a link writes the file it leads to, and the link stays; a preset its owner made
// read-only is not written (the editor then says it couldn't be saved), nor is a link that leads nowhere. As an
// ordinary user, for whom the folder and files are writable: root may write any file.
TEST_F (PresetFiles, SaveWritesThroughALinkAndLeavesAReadOnlyPresetAlone)
{
    // saved says whether the save must succeed. mode is set on the real file, which for a link is
    // the one in Shared.
    struct Case { const char* name; bool link; mode_t mode; bool targetExists; bool saved; };
    const Case cases[] = { { "a link to a preset in another folder", true, 0644, true, true },
                           { "read-only", false, 0444, true, false },
                           { "a link to a read-only preset", true, 0444, true, false },
                           { "a link that leads nowhere", true, 0644, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        // The files are handed to the user the save will run as, so only the mode decides whether
        // they can be written.
        const auto [user, group] = DroppedPrivileges::actingUser();
        const auto presets = scratch.file ("Presets"), shared = scratch.file ("Shared");
        ASSERT_TRUE (presets.createDirectory() && shared.createDirectory());
        const auto preset = presets.getChildFile ("Warm.keshpr");
        const auto real = c.link ? shared.getChildFile ("Real.keshpr") : preset;
        if (c.targetExists)
        {
            ASSERT_TRUE (real.replaceWithData (plainPreset, std::strlen (plainPreset)));
        }
        if (c.link)
        {
            // A relative link resolves from Presets to Shared; getLinkedTarget below must still
            // give the real file.
            ASSERT_EQ (::symlink ("../Shared/Real.keshpr", preset.getFullPathName().toRawUTF8()), 0);
        }
        // Only paths that exist change owner; for a link that leads nowhere, real is absent and
        // skipped.
        for (const auto& owned : { scratch.folder, presets, shared, real })
        {
            if (owned.exists())
            {
                ASSERT_EQ (::chown (owned.getFullPathName().toRawUTF8(), user, group), 0);
            }
        }
        if (c.targetExists)
        {
            ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), c.mode), 0);
        }

        // The inode before the save lets a refused save show the file was not swapped for a new
        // one.
        struct stat before {};
        ::stat (real.getFullPathName().toRawUTF8(), &before);
        setValue (processor, "tavrinel", 63.0f);
        processor.setPresetName ("Before");
        {
            // The save runs inside this scope, under the dropped privileges. If they could not be
            // dropped, inEffect is false and the case is skipped.
            DroppedPrivileges dropped;
            if (! dropped.inEffect())
                GTEST_SKIP() << "running as root and unable to act as the user nobody, so no file is read-only";
            // The name has no extension, so the save aims at Warm.keshpr, the file or link
            // prepared above.
            EXPECT_EQ (processor.savePreset (presets.getChildFile ("Warm")), c.saved);
        }

        EXPECT_TRUE (preset.isSymbolicLink() == c.link) << "the link stays";
        if (c.link)
        {
            EXPECT_EQ (preset.getLinkedTarget(), real);
        }
        // No temporary or backup file may be left in the scratch folder.
        EXPECT_EQ (scratch.names(), juce::StringArray ({ "Presets", "Shared" }));
        EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFiles), 1);
        // Shared holds a file only when the case created the link's target; a link that leads
        // nowhere must not make the save create one.
        EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFiles), c.link && c.targetExists ? 1 : 0);
        EXPECT_EQ (processor.getPresetName(), c.saved ? "Warm" : "Before");
        if (! c.targetExists)
            continue;

        struct stat after {};
        ::stat (real.getFullPathName().toRawUTF8(), &after);
        // The save leaves the mode bits as they were, including 0644 on a link's target that was
        // saved.
        EXPECT_EQ (after.st_mode & 07777, c.mode);
        if (c.saved)
        {
            ASSERT_TRUE (processor.loadPreset (preset));
            EXPECT_EQ (valueOf (processor, "tavrinel"), 63.0f);
        }
        else
        {
            EXPECT_EQ (real.loadFileAsString(), juce::String (plainPreset));
            // Same content and same inode: the refused save neither rewrote nor replaced the
            // read-only file.
            EXPECT_EQ (after.st_ino, before.st_ino);
        }
    }
}

TEST_F (PresetFiles, PlainFormCases)
{
    // clipKnee defaults to 50, the parameter's default, for cases that don't change it.
    struct Case { const char* name; std::string content; bool loads; float amount; float bypass; float clipKnee = 50; };
    // 5000 nested Params elements, deeper than the reader accepts.
    std::string deep = "<TavrinelPreset>";
    for (int i = 0; i < 5000; ++i)
        deep += "<Params>";
    // A thousand distinct unknown attributes, named x999 down to x0.
    std::string unknown;
    for (int i = 1000; --i >= 0;)
        unknown += " x" + std::to_string (i) + "=\"1\"";

    // NaN and -inf leave values as they were; 150 clamps to 100 and -1e40 to 0; 100.00001 becomes
    // the top rather than being refused. The size case is 2 MiB of spaces before the root.
    const Case cases[] = {
        { "no Params only renames", "<TavrinelPreset version=\"2\"/>", true, 5, 0 },
        { "Bypass in Params is applied", "<TavrinelPreset><Params tavrinel=\"9\" Bypass=\"1\"/></TavrinelPreset>", true, 9, 1 },
        { "NaN and infinity are skipped", "<TavrinelPreset><Params tavrinel=\"nan\" ClipKnee=\"-inf\"/></TavrinelPreset>", true, 5, 0 },
        { "values outside the range are clamped",
          "<TavrinelPreset><Params tavrinel=\"150\" ClipKnee=\"-1e40\"/></TavrinelPreset>", true, 100, 0, 0 },
        { "a hair past the top is the top", "<TavrinelPreset><Params tavrinel=\"100.00001\"/></TavrinelPreset>", true, 100, 0 },
        { "a thousand unknown attributes load", "<TavrinelPreset><Params tavrinel=\"9\"" + unknown + "/></TavrinelPreset>", true, 9, 0 },
        { "other root is refused", "<PRESET><PARAM id=\"tavrinel\" value=\"9\"/></PRESET>", false, 5, 0 },
        { "document type is refused",
          "<!DOCTYPE TavrinelPreset [<!ENTITY e SYSTEM \"/etc/hostname\">]><TavrinelPreset><Params tavrinel=\"&e;\"/></TavrinelPreset>", false, 5, 0 },
        { "nesting past the limit", deep, false, 5, 0 },
        { "neither XML nor hexadecimal", "hello", false, 5, 0 },
        { "larger than any preset", std::string (2 << 20, ' ') + "<TavrinelPreset/>", false, 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // SetUp runs again so each case starts from 5 and "Before"; Bypass and ClipKnee are reset
        // at the end of each round.
        SetUp();
        EXPECT_EQ (load ("Case.keshpr", c.content), c.loads);
        EXPECT_EQ (valueOf (processor, "tavrinel"), c.amount);
        EXPECT_EQ (valueOf (processor, "Bypass"), c.bypass);
        EXPECT_EQ (valueOf (processor, "ClipKnee"), c.clipKnee);
        EXPECT_EQ (processor.getPresetName(), c.loads ? "Case" : "Before");
        setValue (processor, "Bypass", 0.0f);
        setValue (processor, "ClipKnee", 50.0f);
    }

    // A missing file, a folder and a file of white space alone all load nothing and keep the name.
    EXPECT_FALSE (processor.loadPreset (folder.getChildFile ("missing.keshpr"), sealedForm));
    EXPECT_FALSE (processor.loadPreset (folder, sealedForm));
    EXPECT_FALSE (load ("Blank.keshpr", " \r\n\t"));
    EXPECT_EQ (processor.getPresetName(), "Before");
}

// Whatever the size cap lets through loads or is refused in time linear in its size: four times the content
// costs well under sixteen times as long, measured in one run.
TEST_F (PresetFiles, CrowdedFilesCostTimeLinearInTheirSize)
{
    using Unit = std::function<std::string (int index, int count)>;
    // Offsetting by a million gives every name seven digits, so all units of a shape have the same
    // length and unit (0, 1) measures them.
    const auto attribute = [] (int number) { return " p" + std::to_string (1000000 + number) + "=\"1\""; };
    const Unit ascending = [&] (int i, int) { return attribute (i); };
    const Unit descending = [&] (int i, int count) { return attribute (count - i); };
    const Unit descendingTags = [] (int i, int count) { return "<p" + std::to_string (1000000 + count - i) + "/>"; };
    // Turns fixed text into a unit that ignores its index and count.
    const auto repeated = [] (std::string text) { return Unit ([text] (int, int) { return text; }); };

    struct Shape { const char* name; bool sealed; std::string head; Unit unit; std::string tail; bool loads; };
    const std::string plainHead = "<TavrinelPreset><Params tavrinel=\"40\"";
    // loads says whether the processor must accept the file: the many-attribute and
    // many-distinct-name shapes are expected to be refused, while repeated elements, references in
    // text and comments load.
    const Shape shapes[] = {
        { "attributes, ascending names", false, plainHead, ascending, "/></TavrinelPreset>", false },
        { "attributes, descending names", false, plainHead, descending, "/></TavrinelPreset>", false },
        { "references in one value", false, plainHead + " note=\"", repeated ("&amp;"), "\"/></TavrinelPreset>", false },
        { "elements", false, plainHead + ">", repeated ("<p/>"), "</Params></TavrinelPreset>", true },
        { "elements, descending distinct names", false, plainHead + ">", descendingTags, "</Params></TavrinelPreset>", false },
        { "references in text", false, plainHead + ">", repeated ("&amp;"), "</Params></TavrinelPreset>", true },
        { "comments", false, "<TavrinelPreset>", repeated ("<!---->"), "<Params tavrinel=\"40\"/></TavrinelPreset>", true },
        { "sealed, attributes", true, "<PRESET><PARAM id=\"tavrinel\" value=\"40\"", descending, "/></PRESET>", false },
        { "sealed, elements", true, "<PRESET><PARAM id=\"tavrinel\" value=\"40\"/>", repeated ("<p/>"), "</PRESET>", true },
    };

    const auto content = [] (const Shape& shape, size_t bytes)
    {
        if (shape.sealed)
            bytes /= 2; // two digits a byte
        // Number of units that fit between head and tail. For ascending attributes at 220 KiB:
        // (225280 - 37 - 19) / 13 = 17324 units of " p1000000=\"1\"".
        const int count = (int) ((bytes - shape.head.size() - shape.tail.size()) / shape.unit (0, 1).size());
        std::string text = shape.head;
        for (int i = 0; i < count; ++i)
            text += shape.unit (i, count);
        text += shape.tail;
        return shape.sealed ? seal (text).toStdString() : text;
    };

    // This thread's processor time, which other work on the machine hardly changes.
    const auto threadMs = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
    };

    // Keeps the best of three runs, so one slow run from scheduling does not decide; every run
    // must also load or refuse as expected.
    const auto bestMsToLoad = [&] (const std::string& text, bool loads)
    {
        const auto file = put ("Crowded.keshpr", text);
        double best = 1.0e9;
        for (int run = 0; run < 3; ++run)
        {
            const auto started = threadMs();
            EXPECT_EQ (processor.loadPreset (file, sealedForm), loads);
            best = std::min (best, threadMs() - started);
        }
        return best;
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        setValue (processor, "tavrinel", 5.0f);
        // 220 KiB, then 880 KiB: four times the content.
        const auto small = bestMsToLoad (content (shape, 220 << 10), shape.loads);
        const auto large = bestMsToLoad (content (shape, 880 << 10), shape.loads);
        // 4x the text: linear work costs about 4x (page faults on a busy machine add some), the square 16x.
        EXPECT_LT (large, 12.0 * std::max (small, 5.0)) << small << " ms, then " << large << " ms";
        // A refused file leaves the 5 set above; an accepted one sets 40.
        EXPECT_EQ (valueOf (processor, "tavrinel"), shape.loads ? 40.0f : 5.0f);
    }
}

// JUCE's parser takes time growing with the references in a value times the text before them; whatever preset the
// reader accepts costs about what reading one of as much plain text does.
TEST_F (PresetFiles, EveryPresetItAcceptsIsReadInAboutTheTimeOfAPlainOne)
{
    testTime::allocateAsAFreshProcessDoes();

    // Puts each value into a note parameter that the processor's table doesn't list.
    const auto plain = [] (const std::string& value) {
        return "<TavrinelPreset><Params tavrinel=\"40\" note=\"" + value + "\"/></TavrinelPreset>";
    };
    const auto sealed = [] (const std::string& value) {
        return seal ("<PRESET><PARAM id=\"tavrinel\" value=\"40\"/><PARAM id=\"note\" value=\"" + value + "\"/></PRESET>").toStdString();
    };

    // Resets the amount first, so each load's outcome can be read from it.
    const auto msToLoad = [&] (const std::string& content, bool& loaded)
    {
        setValue (processor, "tavrinel", 5.0f);
        const auto file = put ("References.keshpr", content);
        const auto started = testTime::threadCpuMs();
        loaded = processor.loadPreset (file, sealedForm);
        return testTime::threadCpuMs() - started;
    };

    // The sealed form is twice as long as its text.
    for (const auto& [form, largest] : { std::pair { std::function (plain), size_t (1'000'000) }, std::pair { std::function (sealed), size_t (480'000) } })
    {
        bool loaded = false;
        // The baseline is a value of plain x characters of the largest size with no references,
        // and it must load.
        const auto plainMs = msToLoad (form (std::string (largest, 'x')), loaded);
        ASSERT_TRUE (loaded);

        // References follow text of 0 bytes, 64 KiB or the baseline's full length, 16 or 64 of
        // them; at the largest size the value is 6 bytes per reference longer than the baseline.
        for (const size_t text : { size_t (0), size_t (64 << 10), largest })
            for (const int references : { 16, 64 })
            {
                SCOPED_TRACE (std::to_string (text) + " bytes, then " + std::to_string (references) + " references");
                const auto ms = msToLoad (form (std::string (text, 'x') + juce::String::repeatedString ("a&amp;", references).toStdString()), loaded);
                EXPECT_EQ (valueOf (processor, "tavrinel"), loaded ? 40.0f : 5.0f);

                if (loaded)
                {
                    // Only accepted presets are timed, against four times the baseline with a
                    // floor of 8 ms; a refused one only has to leave the amount at 5.
                    EXPECT_LT (ms, 4.0 * std::max (plainMs, 2.0)) << "read in " << ms << " ms; plain: " << plainMs << " ms";
                }
            }
    }
}

TEST_F (PresetFiles, LockedParametersTravelOnlyWhenLocked)
{
    // query becomes isParamLocked; nullptr leaves it empty.
    struct Case { const char* name; std::function<bool (const juce::String&)> query; float oversampling; float autoGain; };
    // Oversampling and AutoGainComp move off 3 and 1 only when locked: a locked one takes the
    // preset's 1 or 0, an unlocked one keeps its own value.
    const Case cases[] = {
        { "no editor", nullptr, 3, 1 },
        { "nothing locked", [] (const juce::String&) { return false; }, 3, 1 },
        { "Oversampling locked", [] (const juce::String& id) { return id == "Oversampling"; }, 1, 1 },
        { "AutoGainComp locked", [] (const juce::String& id) { return id == "AutoGainComp"; }, 3, 0 },
        { "both locked", [] (const juce::String&) { return true; }, 1, 0 },
    };

    for (const bool sealed : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (sealed ? " (sealed)" : " (plain)"));
            setValue (processor, "Oversampling", 3.0f);
            setValue (processor, "AutoGainComp", 1.0f);
            setValue (processor, "Link", 0.0f);
            processor.isParamLocked = c.query;
            ASSERT_TRUE (sealed ? load ("Sealed.keshp", seal (sealedPlaintext).toStdString()) : load ("Plain.keshpr", plainPreset));
            EXPECT_EQ (valueOf (processor, "Oversampling"), c.oversampling);
            EXPECT_EQ (valueOf (processor, "AutoGainComp"), c.autoGain);
            EXPECT_EQ (valueOf (processor, "tavrinel"), 40.0f);
            EXPECT_EQ (valueOf (processor, "ClipKnee"), 12.0f);
            // The sealed preset sets Link to 1, which the tests tie to its Compensation="True";
            // the plain preset has no Link.
            EXPECT_EQ (valueOf (processor, "Link"), sealed ? 1.0f : 0.0f);
        }
}

TEST_F (PresetFiles, SealedFormGoodAndTampered)
{
    setValue (processor, "InputGain", 3.0f);
    // Upper-case digits in groups of eight, split by space and tab, lines of 32 ending in CRLF,
    // leading blanks and a trailing newline must still load.
    auto hex = seal (sealedPlaintext).toUpperCase();
    std::string spaced;
    for (int i = 0; i < hex.length(); ++i)
        spaced += std::string (1, (char) hex[i]) + (i % 32 == 31 ? "\r\n" : i % 8 == 7 ? " \t" : "");

    ASSERT_TRUE (load ("Old Sound.keshp", "  " + spaced + "\n"));
    EXPECT_EQ (valueOf (processor, "tavrinel"), 40.0f);
    EXPECT_EQ (valueOf (processor, "Bypass"), 0.0f);
    EXPECT_EQ (valueOf (processor, "InputGain"), 0.0f); // a missing value reads as 0
    EXPECT_EQ (valueOf (processor, "Link"), 1.0f);
    EXPECT_EQ (processor.getPresetName(), "Old Sound");

    ASSERT_TRUE (load ("Lower.keshp", seal (R"(<PRESET Compensation="true"><PARAM id="Link" value="1"/></PRESET>)").toStdString()));
    // Compensation="true" in lower case leaves Link at 0.
    EXPECT_EQ (valueOf (processor, "Link"), 0.0f);

    // Values outside the range are clamped; NaN and infinities are skipped.
    ASSERT_TRUE (load ("Range.keshp", seal (R"(<PRESET><PARAM id="InputGain" value="50"/><PARAM id="ClipKnee" value="-1e300"/>)"
                                            R"(<PARAM id="tavrinel" value="inf"/><PARAM id="OutputGain" value="nan"/></PRESET>)").toStdString()));
    // 50 clamps to 42 and -1e300 to 0; inf leaves tavrinel at 40 from before, and nan leaves
    // OutputGain at 0.
    EXPECT_EQ (valueOf (processor, "InputGain"), 42.0f);
    EXPECT_EQ (valueOf (processor, "ClipKnee"), 0.0f);
    EXPECT_EQ (valueOf (processor, "tavrinel"), 40.0f);
    EXPECT_EQ (valueOf (processor, "OutputGain"), 0.0f);

    // Sets the markers again for the refused loads below.
    setValue (processor, "tavrinel", 5.0f);
    processor.setPresetName ("Before");
    const auto good = seal (sealedPlaintext).toStdString();
    auto tampered = good;
    // Changes one digit inside the box, so its authentication fails.
    tampered[40] = tampered[40] == '0' ? '1' : '0';
    SealedPreset otherKey { SealedPreset::Key {}, testNonce() };

    // 33 and 35 are odd digit counts that can't form whole bytes; "g" is not hexadecimal; the last
    // three open but hold the wrong root, no XML or invalid UTF-8.
    const std::pair<const char*, std::string> refused[] = {
        { "tampered", tampered },
        { "33 digits", good.substr (0, 33) },
        { "35 digits", good.substr (0, 34) + "a" },
        { "not hexadecimal", good.substr (0, 40) + "g" + good.substr (41) },
        { "not a PRESET", seal ("<OTHER/>").toStdString() },
        { "not XML", seal ("just text").toStdString() },
        { "bad UTF-8", seal ("<PRESET a=\"\xff\"/>").toStdString() },
    };
    for (const auto& [name, content] : refused)
        EXPECT_FALSE (load ("Bad.keshp", content)) << name;

    // The same good box is refused under a different key.
    EXPECT_FALSE (processor.loadPreset (put ("Key.keshp", good), otherKey));
    // When the build has no key of its own, the one-argument loadPreset must refuse the box too.
    if (! SealedPreset().hasKey())
    {
        EXPECT_FALSE (processor.loadPreset (put ("Build.keshp", good)));
    }

    // None of the refused loads changed the amount or the name.
    EXPECT_EQ (valueOf (processor, "tavrinel"), 5.0f);
    EXPECT_EQ (processor.getPresetName(), "Before");
}
