// The Standalone's own settings file, checked before JUCE's reader takes it whole.
#include "kesh/ScratchFolder.h"
#include "plugin/StandaloneSettings.h"
#include "plugin/StateText.h"
#include "support/CrowdedXml.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <utility>
#include <sys/stat.h>

namespace
{
// A file as the Standalone writes it: JUCE's properties file with the audio setup as XML and the largest state.
void writeAsTheStandaloneDoes (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tavrinel";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile properties (file, options);

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", juce::CharPointer_UTF8 ("Br\xc3\xbc" "cke \xe2\x80\x94 out"));
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "midi-1");
    properties.setValue ("audioSetup", &setup);

    juce::MemoryBlock state ((size_t) StateText::maxBytes);
    for (size_t i = 0; i < state.getSize(); ++i)
        state[i] = (char) (i * 7);
    properties.setValue ("filterState", state.toBase64Encoding());
    properties.setValue ("windowX", 283);
    ASSERT_TRUE (properties.save());
}

std::string standaloneFile (const std::string& inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + inside + "</PROPERTIES>";
}

std::string entries (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";

    return text;
}

std::string repeated (const char* text, int count)
{
    return juce::String::repeatedString (juce::CharPointer_UTF8 (text), count).toStdString();
}

TEST (StandaloneSettings, FilesJuceWouldStallOnAreKeptAsideAndItsOwnFilesStay)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool keptAside;
    };

    const auto text = [] (std::string content) {
        return [content] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (content.data(), content.size())); };
    };

    const Case cases[] = {
        { "as the Standalone writes it, with the largest state", writeAsTheStandaloneDoes, false },
        { "nothing there", [] (const juce::File&) {}, false },
        { "empty", text (""), false },
        { "not XML at all (JUCE reads nothing from it)", text ("PROP\x01\x02"), true },
        { "one element crowded with 150,000 distinct names",
          text (standaloneFile (crowdedXml::oneCrowdedElement ("VALUE", 150'000))), true },
        { "100,000 elements of distinct tag names", text (standaloneFile (crowdedXml::distinctTags (100'000))), true },
        { "larger than any file the Standalone writes",
          text (standaloneFile ("<VALUE name=\"pad\" val=\"" + std::string ((size_t) StandaloneSettings::maxFileBytes, 'x') + "\"/>")),
          true },
        { "a FIFO, which would keep JUCE's reader waiting",
          [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, true },
        // JUCE sets each entry by searching all those read before it.
        { "30,000 entries", text (standaloneFile (entries (30'000))), true },
        // JUCE copies a value read so far once per reference in it.
        { "one value of 4 MB of text, then 4,096 references",
          text (standaloneFile ("<VALUE name=\"k\" val=\"" + std::string (4'000'000, 'x') + repeated ("a&#65;", 4096) + "\"/>")), true },
        // JUCE parses the audio setup's value again: whatever XML a value holds is bounded too, ...
        { "an audio setup of 250,000 distinct names in a value",
          text (standaloneFile ("<VALUE name=\"audioSetup\" val='" + crowdedXml::oneCrowdedElement ("DEVICESETUP", 250'000) + "'/>")), true },
        // ... as JUCE writes an element held in an entry out again, each character outside ASCII a reference, ...
        { "an audio setup of a device name of 1,000,000 characters outside ASCII",
          text (standaloneFile ("<VALUE name=\"audioSetup\"><DEVICESETUP audioOutputDeviceName=\"" + repeated ("\xc3\xa9", 1'000'000)
                                + "\"/></VALUE>")), true },
        // ... and reads its channel masks in time growing with the square of their length.
        { "an audio setup of 100,000 input channels",
          text (standaloneFile ("<VALUE name=\"audioSetup\"><DEVICESETUP audioDeviceInChans=\"" + std::string (100'000, '1') + "\"/></VALUE>")),
          true },
        { "a value of XML with a document type, after a blank",
          text (standaloneFile ("<VALUE name=\"k\" val=\" &lt;!DOCTYPE a&gt;&lt;a/&gt;\"/>")), true },
        { "a value of text with a '<' inside", text (standaloneFile ("<VALUE name=\"k\" val=\"x &lt;y\"/>")), false },
        { "an entry holding 64 KB of text, which JUCE reads escaped",
          text (standaloneFile ("<VALUE name=\"k\">&lt;" + std::string (64 << 10, 'x') + "</VALUE>")), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto file = folder.file ("Tavrinel.settings");
        c.make (file);
        const bool existed = folder.names().contains ("Tavrinel.settings");

        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (StandaloneSettings::keepAsideIfUnsafe (file));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "checked in linear time";

        const juce::StringArray expected = c.keptAside ? juce::StringArray ("Tavrinel.settings.bad")
                                           : existed   ? juce::StringArray ("Tavrinel.settings")
                                                       : juce::StringArray();
        EXPECT_EQ (folder.names(), expected);
        EXPECT_TRUE (StandaloneSettings::isSafeToRead (file));
    }
}

// A file JUCE should not read that can't be kept aside either (every ".bad" name taken by a folder): the application
// runs on settings of its own that read and write no file, so it starts with its defaults and the file stays as it is.
TEST (StandaloneSettings, FileThatCannotBeKeptAsideIsNeitherReadNorWritten)
{
    const std::pair<const char*, std::function<void (const juce::File&)>> cases[] = {
        { "30,000 entries", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText (standaloneFile (entries (30'000)))); } },
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
    };

    for (const auto& [name, make] : cases)
    {
        SCOPED_TRACE (name);
        ScratchFolder folder;
        juce::PropertiesFile::Options options;
        options.applicationName = "Tavrinel";
        options.filenameSuffix = ".settings";
        options.folderName = folder.folder.getFullPathName();
        const auto file = options.getDefaultFile();
        ASSERT_EQ (file, folder.file ("Tavrinel.settings"));
        make (file);

        for (const auto* aside : { ".bad", ".bad-1", ".bad-2", ".bad-3", ".bad-4" })
            ASSERT_TRUE (folder.file (juce::String ("Tavrinel.settings") + aside).createDirectory());

        const auto names = folder.names();
        struct stat before {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);

        EXPECT_FALSE (StandaloneSettings::keepAsideIfUnsafe (file));

        {
            const auto settings = StandaloneSettings::sessionOnly (options);
            EXPECT_EQ (settings->getAllProperties().size(), 0);
            settings->setValue ("windowX", 283);
            EXPECT_EQ (settings->getIntValue ("windowX"), 283);
            EXPECT_FALSE (settings->save());
        }

        struct stat after {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (folder.names(), names);
        EXPECT_EQ (after.st_ino, before.st_ino);
        EXPECT_EQ (after.st_size, before.st_size);
        EXPECT_EQ (after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}
// Another Standalone saves its file between our check and the set-aside: only the very file that was checked
// goes to ".bad"; whatever took its place is checked again.
TEST (StandaloneSettings, FileSavedByAnotherStandaloneMeanwhileIsNotSetAside)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> meanwhile;
        bool stays;        // the file there afterwards is the one saved meanwhile
        const char* aside; // in ".bad" afterwards; nullptr: nothing set aside
    };

    const Case cases[] = {
        { "another Standalone saved its own file over it", writeAsTheStandaloneDoes, true, nullptr },
        { "another unsafe file took its place", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("PROP\x03")); }, false, "PROP\x03" },
        { "changed in place, still unsafe", [] (const juce::File& f) { ASSERT_TRUE (f.appendText (" more")); }, false, "PROP\x01 more" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto file = folder.file ("Tavrinel.settings");
        ASSERT_TRUE (file.replaceWithText ("PROP\x01"));
        bool acted = false;

        EXPECT_TRUE (StandaloneSettings::keepAsideIfUnsafe (file, [&] {
            if (! std::exchange (acted, true))
                c.meanwhile (file);
        }));

        EXPECT_TRUE (acted);
        EXPECT_TRUE (StandaloneSettings::isSafeToRead (file));

        if (c.stays)
        {
            EXPECT_EQ (folder.names().joinIntoString (" "), "Tavrinel.settings");
            EXPECT_TRUE (file.loadFileAsString().contains ("\"windowX\" val=\"283\""));
        }
        else
        {
            EXPECT_EQ (folder.names().joinIntoString (" "), "Tavrinel.settings.bad");
            EXPECT_EQ (folder.file ("Tavrinel.settings.bad").loadFileAsString(), c.aside);
        }
    }
}
} // namespace
