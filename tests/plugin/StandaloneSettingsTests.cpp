// The Standalone's own settings file, checked before JUCE's reader takes it whole.
#include "kesh/ScratchFolder.h"
#include "plugin/StandaloneSettings.h"
#include "plugin/StateText.h"
#include "support/CrowdedXml.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>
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
} // namespace
