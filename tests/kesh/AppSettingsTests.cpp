/*
 * Tests kesh::AppSettings, a settings store over an XML properties file. The tests cover how it
 * reads files loosely and refuses broken or costly ones, and how it merges its keys with the
 * file's own when it writes. They also cover how it batches writes on a shared background Writer
 * thread and how it acts on full, stalled, read-only, linked, unreadable and foreign-owned files.
 * Other tests check that it sets broken files aside under rotating ".bad" names and never writes
 * what its reader would refuse. onDisk, pairsInFileOrder and bytesOf read the result back.
 * StuckWriter and StateRacedBeforeSettingAside override Writer and State so a test can hang a
 * flush or change the file at a chosen moment.
 */
#include "kesh/AppSettings.h"
#include "kesh/Files.h"
#include "DroppedPrivileges.h"
#include "ScratchFolder.h"
#include "support/CrowdedXml.h"
#include "support/FreezableDisk.h"
#include "support/SmallDisk.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if JUCE_LINUX
 #include <sys/inotify.h>
#endif

namespace
{
using kesh::AppSettings;

// Reads through AppSettings::State::read, so a file it refuses shows up here as no keys.
juce::StringPairArray onDisk (const juce::File& file)
{
    auto set = AppSettings::State::read (file);
    return set.getAllProperties();
}

// The names and values as the file lists them, in its order.
std::vector<std::pair<juce::String, juce::String>> pairsInFileOrder (const juce::File& file)
{
    std::vector<std::pair<juce::String, juce::String>> pairs;

    // A file that doesn't parse gives an empty list. Any child element counts, whatever its tag;
    // only its name and val attributes are taken.
    if (const auto xml = juce::parseXML (file))
        for (auto* child : xml->getChildIterator())
            pairs.emplace_back (child->getStringAttribute ("name"), child->getStringAttribute ("val"));

    return pairs;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Keeps the bytes exactly, NULs included; a missing file gives an empty string.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

class KeshAppSettings : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    // The file sits in a subfolder that some tests never create, so those tests rely on the store
    // making it when it writes.
    const juce::File file = scratch.file ("Tavrinel").getChildFile ("Tavrinel.settings");
};

TEST_F (KeshAppSettings, ReadsAnyTagCaseAndMergesNewKeysAfterTheFilesOwn)
{
    file.getParentDirectory().createDirectory();
    // Tag case varies here. An element with no name and one with another tag are left out, and one
    // with no val reads as an empty value.
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<properties>
  <value name="b" val="x"/>
  <VALUE val="no name"/>
  <Value name="a" val="1"/>
  <VALUE name="noval"/>
  <OTHER name="c" val="not a value"/>
</properties>)");

    // Seventy characters is long enough that JUCE's default XML text wraps this element's
    // attributes onto a further line, which is checked at the end.
    const juce::String longKey = juce::String::repeatedString ("k", 70);

    {
        AppSettings store (file);
        EXPECT_EQ (store.props.getAllProperties().getAllKeys(), juce::StringArray ("a", "b", "noval")); // sorted
        EXPECT_EQ (store.props.getValue ("noval", "default"), "");
        EXPECT_EQ (store.props.getDoubleValue ("uiScale", 1.0), 1.0);

        // The saved list below shows true stored as "1" and 2.5 as "2.5".
        store.set ("c", true);
        store.set ("a", 2.5);
        store.set (longKey, 0);
        EXPECT_EQ (store.props.getValue ("a"), "2.5");
    }

    // The file's own keys keep their places, and a changed value is replaced where it stands (a
    // becomes 2.5). New keys follow in the order they were set.
    const std::vector<std::pair<juce::String, juce::String>> saved { { "b", "x" }, { "a", "2.5" }, { "noval", "" }, { "c", "1" }, { longKey, "0" } };
    EXPECT_EQ (pairsInFileOrder (file), saved);

    // JUCE's default XML text: declaration first, CR LF line ends, long tags wrapped onto further lines.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once every CR LF pair is removed, no lone CR or LF remains, so every line ends with CR LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("name=\"" + longKey + "\"\r\n")) << text;
}

#if JUCE_LINUX
// Counts completed writes of one file: renames onto it and writes in place.
class WriteCounter
{
public:
    // Watches the folder rather than the file. A replacement renamed onto the name shows up as
    // IN_MOVED_TO, and a write in place shows up as IN_CLOSE_WRITE.
    explicit WriteCounter (const juce::File& target) : name (target.getFileName().toStdString())
    {
        fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch (fd, target.getParentDirectory().getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }

    ~WriteCounter() { ::close (fd); }

    int count()
    {
        // Aligned so that the cast to inotify_event below reads a properly aligned header.
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            // The descriptor is non-blocking, so once the queue is empty read returns -1 and the
            // running total is returned. The total carries over from one call to the next.
            const auto got = ::read (fd, buffer, sizeof (buffer));

            if (got <= 0)
                return total;

            for (char* p = buffer; p < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);

                // Events for other names in the folder are not counted, such as a temporary file
                // being written beside the target.
                if (event->len > 0 && name == event->name)
                    ++total;

                // Each record is its header followed by len bytes of (padded) name.
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

private:
    std::string name;
    int fd = -1;
    int total = 0;
};

TEST_F (KeshAppSettings, BurstOfChangesIsWrittenOnceAndUnchangedTextsNotAtAll)
{
    file.getParentDirectory().createDirectory();
    WriteCounter writes (file);

    {
        AppSettings store (file);

        for (int i = 0; i < 10; ++i)
            store.set ("k" + juce::String (i), i);

        // The ten changes were made back to back; the expectation is that they all land in a
        // single write.
        juce::Thread::sleep (250);
        EXPECT_EQ (writes.count(), 1);
        EXPECT_EQ (onDisk (file).size(), 10);

        // The same values as text render exactly as the integers did, so nothing changes. The
        // count at the end expects no further write, even from closing.
        for (int i = 0; i < 10; ++i)
            store.set ("k" + juce::String (i), juce::String (i));

        juce::Thread::sleep (150);
    }

    EXPECT_EQ (writes.count(), 1);
}
#endif

TEST_F (KeshAppSettings, StoresOnOneFileKeepEachOthersKeysAndClosingWritesAtOnce)
{
    auto first = std::make_unique<AppSettings> (file);
    auto second = std::make_unique<AppSettings> (file);

    first->set ("lock.Oversampling", true);
    first->set ("tooltips", false);
    second->set ("uiScale", 1.25);
    second->set ("tooltips", true);

    // Well inside the writer's pause: only the closing store can have written.
    first.reset();
    // Closing the first store flushes at once, even though the writer's own pause has not run out.
    EXPECT_EQ (onDisk (file)["lock.Oversampling"], "1");
    EXPECT_EQ (onDisk (file)["tooltips"], "0");

    // The second store's closing flush merges with what the first wrote, so lock.Oversampling
    // survives while tooltips takes the second store's value.
    second.reset();
    const auto saved = onDisk (file);
    EXPECT_EQ (saved["lock.Oversampling"], "1");
    EXPECT_EQ (saved["uiScale"], "1.25");
    EXPECT_EQ (saved["tooltips"], "1"); // the later flush wins

    AppSettings reopened (file);
    EXPECT_TRUE (reopened.props.getBoolValue ("lock.Oversampling", false));
    EXPECT_DOUBLE_EQ (reopened.props.getDoubleValue ("uiScale", 1.0), 1.25);
}

TEST_F (KeshAppSettings, StoresOnSeveralThreadsLoseNoKey)
{
    // Every key name is unique across the stores, so 4 * 12 = 48 keys must all be on disk at the
    // end.
    constexpr int storeCount = 4, keysEach = 12;
    std::vector<std::thread> threads;

    // Each store is closed on its own thread while the writer flushes the others.
    for (int s = 0; s < storeCount; ++s)
        threads.emplace_back ([this, s] {
            AppSettings store (file);

            for (int k = 0; k < keysEach; ++k)
            {
                store.set ("s" + juce::String (s) + "k" + juce::String (k), k);
                // Sleeps of 5 to 8 ms, different for each store, make the stores' changes and
                // closings overlap with the writer's flushes.
                juce::Thread::sleep (5 + s);
            }
        });

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (onDisk (file).size(), storeCount * keysEach);
}

TEST_F (KeshAppSettings, BrokenFileGivesDefaultsAndIsKeptAsideBeforeItIsRewritten)
{
    struct Case
    {
        const char* name;
        // An empty string means no file is written for the case.
        std::function<std::string()> content; // empty: no file
        bool keptAside;
    };

    // The root followed by 100,000 unclosed <a> elements.
    const std::string deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000).toStdString();
    // Under the size limit, but far more names or references than a settings file holds: JUCE's parser would
    // take seconds over them.
    const auto crowded = [] (const std::string& values) {
        return "<PROPERTIES><VALUE name=\"uiScale\" val=\"2\"/>" + values + "</PROPERTIES>";
    };
    // 115,000 references of 9 bytes each make 1,035,000 bytes of value.
    const auto wideReferences = juce::String::repeatedString ("&#x10000;", 115000).toStdString();
    // Each "a&#65;" is one plain character and one character reference, so the parser has to walk
    // text characters before reaching the references.
    const auto referencesAfter = [] (size_t text, int references) {
        return "<VALUE name=\"k\" val=\"" + std::string (text, 'x') + juce::String::repeatedString ("a&#65;", references).toStdString() + "\"/>";
    };
    // A fixed seed makes the binary case the same bytes on every run.
    std::string binary (4096, '\0');
    std::mt19937 random (7);
    for (auto& c : binary)
        c = (char) random();

    const std::vector<Case> cases {
        { "missing", [] { return std::string(); }, false },
        { "blank", [] { return std::string ("  \r\n"); }, false },
        { "not xml", [] { return std::string ("uiScale=2"); }, true },
        { "other root", [] { return std::string (R"(<?xml version="1.0"?><SETTINGS><VALUE name="uiScale" val="2"/></SETTINGS>)"); }, true },
        { "truncated", [] { return std::string (R"(<PROPERTIES><VALUE name="uiScale" val="2"/>)"); }, true },
        { "deep nesting", [&] { return deep; }, true },
        { "recursive entity", [] { return std::string (R"(<!DOCTYPE PROPERTIES [<!ENTITY e "&e;&e;">]><PROPERTIES><VALUE name="uiScale" val="&e;"/></PROPERTIES>)"); }, true },
        { "entity from another file", [] { return std::string (R"(<!DOCTYPE PROPERTIES SYSTEM "other.dtd"><PROPERTIES><VALUE name="uiScale" val="&k;"/></PROPERTIES>)"); }, true },
        { "binary", [&] { return binary; }, true },
        { "one element of 150,000 names", [&] { return crowded (crowdedXml::oneCrowdedElement ("VALUE", 150000)); }, true },
        { "100,000 elements of distinct tags", [&] { return crowded (crowdedXml::distinctTags (100000)); }, true },
        { "60,000 elements of one distinct attribute each", [&] { return crowded (crowdedXml::oneDistinctAttributeEach ("VALUE", 60000)); }, true },
        { "115,000 references in one value", [&] { return crowded ("<VALUE name=\"k\" val=\"" + wideReferences + "\"/>"); }, true },
        { "1 MB of text, then 1,024 references in one value", [&] { return crowded (referencesAfter (1'000'000, 1024)); }, true },
        { "256 KB of text, then 1,024 references in one value", [&] { return crowded (referencesAfter (256 << 10, 1024)); }, true },
        { "30,000 keys", [&] {
              std::string keys;
              for (int i = 0; i < 30000; ++i)
                  keys += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";
              return crowded (keys);
          }, true },
        { "oversized", [] { return "<PROPERTIES><VALUE name=\"uiScale\" val=\"2\"/><VALUE name=\"pad\" val=\"" + std::string (2 << 20, 'x') + "\"/></PROPERTIES>"; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        const auto aside = folder.file ("Tavrinel.settings.bad");
        const auto content = c.content();
        // other.dtd is placed beside the file and defines k, so a reader that fetched external
        // entities would find something to resolve. The test still expects no keys.
        folder.file ("other.dtd").replaceWithText ("<!ENTITY k \"3\">");

        if (! content.empty())
            target.replaceWithData (content.data(), content.size());

        {
            AppSettings store (target);
            // A refused file gives no keys at all, not even uiScale, which the broken cases mostly
            // hold near the start.
            EXPECT_EQ (store.props.getAllProperties().size(), 0);
            EXPECT_DOUBLE_EQ (store.props.getDoubleValue ("uiScale", 1.0), 1.0);
            // Reading alone changes nothing.
            EXPECT_EQ (bytesOf (target), content);
            EXPECT_FALSE (aside.exists());

            // Closing the store with this change flushes. For a broken file, the flush is what
            // sets it aside before it writes.
            store.set ("tooltips", false);
        }

        const auto saved = onDisk (target);
        EXPECT_EQ (saved.getAllKeys(), juce::StringArray ("tooltips"));
        // Missing and blank files have nothing worth keeping, so they are replaced without a .bad
        // copy.
        EXPECT_EQ (aside.existsAsFile(), c.keptAside);

        if (c.keptAside)
        {
            // The copy set aside is the broken file byte for byte.
            EXPECT_EQ (bytesOf (aside), content);
        }
    }
}

TEST_F (KeshAppSettings, FullDiskKeepsTheSettingsFileAsItWasAndTheChangeInMemory)
{
    if (! SmallDisk::mayMountHere())
        return;

    SmallDisk disk (256);
    const auto target = disk.file ("Tavrinel.settings");

    // Nearly one block of the file system; a longer value needs a second.
    {
        AppSettings store (target);

        // Per the asserts below, these 54 keys of 40-character values come to between 3900 and
        // 4096 bytes. A 400-character key0 then pushes the file past 4096 bytes.
        for (int i = 0; i < 54; ++i)
            store.set ("key" + juce::String (i), juce::String::repeatedString ("v", 40));
    }

    const auto before = bytesOf (target);
    ASSERT_GT (before.size(), 3900u);
    ASSERT_LT (before.size(), 4096u);
    disk.fill();

    const auto longValue = juce::String::repeatedString ("w", 400);

    {
        AppSettings store (target);
        store.set ("key0", longValue);
        // The write fails, but the value in memory still changes for the rest of the session.
        EXPECT_EQ (store.props.getValue ("key0"), longValue);
    }

    // Byte for byte the old file: the failed write neither shortened nor replaced it.
    EXPECT_EQ (bytesOf (target), before);
    const auto keys = onDisk (target);
    EXPECT_EQ (keys.size(), 54);
    EXPECT_EQ (keys["key0"], juce::String::repeatedString ("v", 40));
    // Only the settings file and the filler that fill() leaves remain, so no half-written
    // temporary file is left behind.
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// Waits for the writer's thread to write the key, at most a few seconds.
juce::String writtenValue (const juce::File& file, const juce::String& key)
{
    // Up to 300 checks 10 ms apart, about three seconds. If the key never appears, the result is
    // an empty string.
    for (int i = 0; i < 300 && ! onDisk (file).containsKey (key); ++i)
        juce::Thread::sleep (10);

    return onDisk (file)[key];
}

// Changes made while the disk is full wait in memory; once there is room, the next write takes them along, be it
// the next change's or the closing one's. A value set again meanwhile is written as last set.
TEST_F (KeshAppSettings, ChangeMadeOnAFullDiskIsWrittenOnceThereIsRoomAgain)
{
    if (! SmallDisk::mayMountHere())
        return;

    // Runs once where the next change carries the waiting ones, and once where only the closing
    // flush does.
    for (const bool byClosing : { false, true })
    {
        SCOPED_TRACE (byClosing ? "written by closing the store" : "written with the next change");
        SmallDisk disk (256);
        const auto target = disk.file ("Tavrinel.settings");

        {
            AppSettings store (target);
            store.set ("uiScale", 1.5);
            // Waits for the first write so that before holds a file the writer has finished with.
            ASSERT_EQ (writtenValue (target, "uiScale"), "1.5");
            const auto before = bytesOf (target);
            disk.fill();

            store.set ("tooltips", true);
            store.set ("lock.Oversampling", true);
            // Each write tries for more than 150 ms before it gives up.
            juce::Thread::sleep (100);
            // Set again while the write of the first change may still be failing, so the value on
            // disk must end up as this last one.
            store.set ("lock.Oversampling", false);
            // Enough time for the failed attempts to give up; the file is still the one from
            // before the disk filled.
            juce::Thread::sleep (600);
            ASSERT_EQ (bytesOf (target), before);

            // This frees the room; from here on, the next write takes the waiting changes along.
            ASSERT_TRUE (disk.file ("filler").deleteFile());

            if (! byClosing)
            {
                store.set ("lock.AutoGainComp", true);
                EXPECT_EQ (writtenValue (target, "lock.AutoGainComp"), "1");
                EXPECT_EQ (onDisk (target)["tooltips"], "1");
                EXPECT_EQ (onDisk (target)["lock.Oversampling"], "0");
            }
        }

        const auto saved = onDisk (target);
        EXPECT_EQ (saved["uiScale"], "1.5");
        EXPECT_EQ (saved["tooltips"], "1");
        EXPECT_EQ (saved["lock.Oversampling"], "0");
        // Three keys when only the closing flush wrote; the next-change path also adds
        // lock.AutoGainComp.
        EXPECT_EQ (saved.size(), byClosing ? 3 : 4);
    }
}

// The settings folder on a disk that stops answering, as a frozen file system does: closing a store with a change
// waiting returns within the writer's shutdown wait, however long the disk stays stalled, and the change is
// written whole by the writer's thread once the disk answers again.
TEST_F (KeshAppSettings, ClosingOnAStalledDiskReturnsInTimeAndTheChangeFollowsOnceItAnswers)
{
    if (! SmallDisk::mayMountHere())
        return;

    std::optional<FreezableDisk> disk;

    try
    {
        // Building the frozen-disk fixture can throw where the system won't allow it; the test is
        // then skipped.
        disk.emplace();
    }
    catch (const std::exception& refused)
    {
        GTEST_SKIP() << refused.what();
    }

    const auto target = disk->file ("Tavrinel.settings");
    // Two stores on one file; per the comment below, the first holds the last reference to the
    // shared writer.
    auto first = std::make_unique<AppSettings> (target);
    auto second = std::make_unique<AppSettings> (target);
    first->set ("uiScale", 1.5);
    // The file must be written before the freeze so that before is a complete file.
    ASSERT_EQ (writtenValue (target, "uiScale"), "1.5");
    const auto before = bytesOf (target);

    try
    {
        disk->freeze();
    }
    catch (const std::exception& refused)
    {
        GTEST_SKIP() << refused.what();
    }

    // The writer's thread takes the first change and stalls in the file system; the second store's waits behind it.
    first->set ("tooltips", false);
    // 100 ms gives the writer thread time to take first's change and block in the frozen file
    // system.
    juce::Thread::sleep (100);
    second->set ("lock.Oversampling", true);

    const auto msToClose = [] (std::unique_ptr<AppSettings>& store) {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        store.reset();
        return juce::Time::getMillisecondCounterHiRes() - start;
    };

    // The second store, and the first, which holds the last reference to the writer.
    const auto secondMs = msToClose (second);
    const auto firstMs = msToClose (first);
    // Each close may take the writer's shutdown wait plus 300 ms of slack, no more, while the disk
    // stays frozen.
    EXPECT_LT (secondMs, AppSettings::Writer::shutdownWaitMs + 300);
    EXPECT_LT (firstMs, AppSettings::Writer::shutdownWaitMs + 300);
    EXPECT_EQ (bytesOf (target), before);

    disk->thaw();
    // Once thawed, the writer thread that was left running writes second's change, and first's
    // tooltips arrives with it.
    EXPECT_EQ (writtenValue (target, "lock.Oversampling"), "1");
    const auto saved = onDisk (target);
    EXPECT_EQ (saved["uiScale"], "1.5");
    EXPECT_EQ (saved["tooltips"], "0");
    // A single file in the folder, so no temporary file is left over from the stalled write.
    EXPECT_EQ (disk->file ("Tavrinel.settings").getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A writer whose first flush hangs until the test lets it go, as a write to a blocked disk would.
class StuckWriter : public AppSettings::Writer
{
public:
    struct Gate
    {
        // Both events reset manually, so once signalled they stay signalled for every later wait.
        juce::WaitableEvent entered { true }, release { true };
    };

    explicit StuckWriter (std::shared_ptr<Gate> g) : gate (std::move (g)) {}

protected:
    void flush (AppSettings::State& state) override
    {
        // exchange makes only the very first flush block, on whatever thread it runs; every later
        // flush goes straight through.
        if (first.exchange (false))
        {
            gate->entered.signal();
            // Waits with no time limit until the test signals release.
            gate->release.wait (-1);
        }

        // After the gate, the normal write takes place, so the held state still reaches disk.
        Writer::flush (state);
    }

private:
    std::shared_ptr<Gate> gate;
    std::atomic<bool> first { true };
};

// JUCE's parser takes time growing with the references in a value times the text before them; whatever file the
// reader accepts costs about what reading a plain file at the size limit does.
TEST_F (KeshAppSettings, EveryFileItAcceptsIsReadInAboutTheTimeOfAPlainOne)
{
    testTime::allocateAsAFreshProcessDoes();
    ScratchFolder folder;
    const auto target = folder.file ("Tavrinel.settings");

    const auto msToRead = [&] (const std::string& value, int& keys)
    {
        const auto content = "<PROPERTIES><VALUE name=\"k\" val=\"" + value + "\"/></PROPERTIES>";
        EXPECT_TRUE (target.replaceWithData (content.data(), content.size()));
        // Times thread CPU rather than wall-clock time, so disk latency and other load don't
        // count.
        const auto started = testTime::threadCpuMs();
        keys = onDisk (target).size();
        return testTime::threadCpuMs() - started;
    };

    int keys = 0;
    // The baseline is one value of 1,000,000 plain characters.
    const auto plainMs = msToRead (std::string (1'000'000, 'x'), keys);
    ASSERT_EQ (keys, 1);

    for (const size_t text : { 0, 4 << 10, 64 << 10, 256 << 10, 1'000'000 })
        for (const int references : { 16, 256, 1024 })
        {
            SCOPED_TRACE (std::to_string (text) + " bytes, then " + std::to_string (references) + " references");
            const auto ms = msToRead (std::string (text, 'x') + juce::String::repeatedString ("a&#65;", references).toStdString(), keys);

            // A file the reader refuses (no keys) is not held to the bound; only files it accepts
            // must read quickly.
            if (keys > 0)
            {
                // The bound is four times the plain read, with the plain time floored at 2 ms. For
                // example, a 0.5 ms plain read gives an 8 ms bound.
                EXPECT_LT (ms, 4.0 * std::max (plainMs, 2.0)) << "read in " << ms << " ms; plain: " << plainMs << " ms";
            }
        }

    // Characters outside ASCII alone, as the writer writes them, are kept up to the count one value may hold.
    msToRead (juce::String::repeatedString ("&#128512;", 1024).toStdString(), keys);
    // A value of 1024 references to characters beyond U+FFFF must still be accepted.
    EXPECT_EQ (keys, 1);
}

TEST_F (KeshAppSettings, WriterStuckOnADiskIsLeftBehindAfterTwoSecondsAndNoKeyIsLost)
{
    auto gate = std::make_shared<StuckWriter::Gate>();
    // start runs the given writer on a thread and returns a handle; resetting the handle shuts the
    // thread down.
    auto writer = AppSettings::Writer::start (std::make_unique<StuckWriter> (gate));

    const auto stuckFile = scratch.file ("stuck.settings");
    const auto queuedFile = scratch.file ("queued.settings");
    auto stuck = std::make_shared<AppSettings::State> (stuckFile);
    auto queued = std::make_shared<AppSettings::State> (queuedFile);

    stuck->addPending ("a", "1");
    writer->enqueue (stuck);
    // Waits at most 5 s for the first flush to reach the gate and hang.
    ASSERT_TRUE (gate->entered.wait (5000));

    // Queued while the thread hangs: the closing thread leaves it to the writer, as the disk may hang it too.
    queued->addPending ("b", "2");
    writer->enqueue (queued);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Reset waits shutdownWaitMs for the hung thread, then returns and leaves the thread to finish
    // on its own.
    writer.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    // 50 ms of slack below the wait, for timer granularity.
    EXPECT_GE (took, AppSettings::Writer::shutdownWaitMs - 50);
    EXPECT_LT (took, AppSettings::Writer::shutdownWaitMs + 1500);
    // Neither file exists yet: the stuck state is held at the gate and the queued one waits behind
    // it.
    EXPECT_FALSE (queuedFile.exists());
    EXPECT_FALSE (stuckFile.exists());

    // Once the disk comes back, the left-behind thread finishes its write and the queued one.
    gate->release.signal();
    // Up to 200 checks 10 ms apart, about two seconds, for the released thread to write both
    // files.
    for (int i = 0; i < 200 && ! queuedFile.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (onDisk (stuckFile)["a"], "1");
    EXPECT_EQ (onDisk (queuedFile)["b"], "2");

    // A writer that ends in time is let go at once, and stores keep working with a fresh one.
    const auto closeStart = juce::Time::getMillisecondCounterHiRes();
    // A plain writer with nothing queued shuts down well within a second.
    AppSettings::Writer::start (std::make_unique<AppSettings::Writer>()).reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closeStart, 1000.0);

    {
        // A store opened after the stuck writer was abandoned still gets its change written on
        // close.
        AppSettings store (file);
        store.set ("after", 1);
    }
    EXPECT_EQ (onDisk (file)["after"], "1");
}

TEST_F (KeshAppSettings, MangledFilesNeverCrashOrHang)
{
    const std::string valid = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- settings -->
<PROPERTIES>
  <VALUE name="uiScale" val="1.5"/>
  <VALUE name="tooltips" val="0"/>
  <VALUE name="lock.Oversampling" val="a &amp; b &#x41; &#66;"/>
  <VALUE name='q' val='&lt;&gt;&quot;&apos;'/><![CDATA[x]]>
</PROPERTIES>
)";
    // Fragments that can break parsing: stray markup, a reference beyond U+10FFFF, a reference to
    // NUL, an unknown entity, a recursive entity, a raw NUL and 200 nested elements.
    const std::vector<std::string> snippets { "<", ">", "/>", "&", "&#x110000;", "&#0;", "&bogus;", "\"", "'", "<![CDATA[",
                                              "<!--", "<?", "<!DOCTYPE a [<!ENTITY e \"&e;\">]>", "<a>", "</a>", std::string (1, '\0'),
                                              juce::String::repeatedString ("<a>", 200).toStdString() };

    // A fixed seed makes every run mangle the same way, so a failing round can be reproduced.
    std::mt19937 random (20240521);
    // The modulus is at least 1, so an empty text gives 0 and never divides by zero.
    const auto pick = [&] (size_t n) { return (size_t) (random() % std::max<size_t> (n, 1)); };
    file.getParentDirectory().createDirectory();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int round = 0; round < 400; ++round)
    {
        auto text = valid;

        // Four kinds of damage in turn. The text is cut at a random point, four random bytes are
        // overwritten, three fragments are inserted, or up to 39 bytes are erased and one fragment
        // is inserted.
        switch (round % 4)
        {
            case 0: text.resize (pick (text.size())); break;
            case 1: for (int i = 0; i < 4; ++i) text[pick (text.size())] = (char) random(); break;
            case 2: for (int i = 0; i < 3; ++i) text.insert (pick (text.size()), snippets[pick (snippets.size())]); break;
            default: text.erase (pick (text.size()), pick (40)); text.insert (pick (text.size()), snippets[pick (snippets.size())]); break;
        }

        SCOPED_TRACE (juce::String ("round ") + juce::String (round));
        file.replaceWithData (text.data(), text.size());
        // The result is ignored; this round only has to return, without crashing or hanging.
        AppSettings::State::read (file);

        // Now and then the whole round trip: whatever was there, a flush leaves a file that reads back.
        if (round % 25 == 0)
        {
            {
                AppSettings store (file);
                store.set ("round", round);
            }

            EXPECT_EQ (onDisk (file)["round"], juce::String (round));
            // Removes the copy set aside so that each round-trip starts without copies from
            // earlier rounds.
            file.getSiblingFile ("Tavrinel.settings.bad").deleteFile();
        }
    }

    // All 400 rounds together must finish within 10 s.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
}
// What tells a file apart from its replacement: a file renamed over it has a new inode.
struct FileIdentity
{
    // Compared with the mode and the owner, the inode shows whether the file was replaced, changed
    // in mode, or given to someone else.
    ino_t inode;
    mode_t mode;
    uid_t owner;

    bool operator== (const FileIdentity&) const = default;
};

FileIdentity identityOf (const juce::File& file)
{
    struct stat info {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return { info.st_ino, info.st_mode, info.st_uid };
}

TEST_F (KeshAppSettings, FileThatCannotBeReadIsNeverReplacedAndDefaultsApply)
{
    {
        // Only checks whether privileges can be dropped; leaving the scope gives them back before
        // the cases run.
        DroppedPrivileges probe;

        if (! probe.inEffect())
            GTEST_SKIP() << "running as root and unable to act as the user nobody, so no file is unreadable";
    }

    struct Case
    {
        const char* name;
        mode_t mode;
        bool rootsFile; // belongs to another user than the one the test acts as
        bool fifo;
        bool written;
    };

    const std::vector<Case> cases {
        { "readable: merged and rewritten", 0644, false, false, true },
        { "no read permission", 0200, false, false, false },
        { "another user's file", 0600, true, false, false },
        { "a FIFO, not a file", 0644, false, true, false },
    };

    const std::string content = R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="uiScale" val="2"/><VALUE name="mine" val="1"/></PROPERTIES>)";
    const auto [user, group] = DroppedPrivileges::actingUser();

    for (const auto& c : cases)
    {
        // Only root can give a file to someone else.
        if (c.rootsFile && ::getuid() != 0)
            continue;

        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        const auto* path = target.getFullPathName().toRawUTF8();
        // The folder is given to the acting user, so after dropping privileges the store could
        // create files there. The checks below show it creates none.
        ASSERT_EQ (::chown (folder.folder.getFullPathName().toRawUTF8(), user, group), 0);

        // A FIFO would block a reader that opened and read it blindly. The store is expected to
        // read no keys from it and leave it in place.
        if (c.fifo)
            ASSERT_EQ (::mkfifo (path, c.mode), 0);
        else
            ASSERT_TRUE (target.replaceWithData (content.data(), content.size()));

        // Owner 0 is root, which the acting user is not.
        ASSERT_EQ (::chown (path, c.rootsFile ? 0 : user, group), 0);
        ASSERT_EQ (::chmod (path, c.mode), 0);
        // Taken before the store runs, so a file renamed over the name would show a different
        // inode afterwards.
        const auto before = identityOf (target);

        {
            DroppedPrivileges dropped;
            AppSettings store (target);
            EXPECT_EQ (store.props.getAllProperties().size(), c.written ? 2 : 0);

            // The writer thread's flush, then the closing one.
            store.set ("tooltips", false);
            // 150 ms lets the writer thread flush tooltips on its own before uiScale's change goes
            // with the closing flush.
            juce::Thread::sleep (150);
            store.set ("uiScale", 1.5);
        }

        if (c.written)
        {
            // The file's own keys in file order, with uiScale updated in place, then the new
            // tooltips.
            const std::vector<std::pair<juce::String, juce::String>> merged { { "uiScale", "1.5" }, { "mine", "1" }, { "tooltips", "0" } };
            EXPECT_EQ (pairsInFileOrder (target), merged);
            continue;
        }

        EXPECT_EQ (identityOf (target), before);
        // Nothing was set aside and no temporary file remains beside the unreadable one.
        EXPECT_EQ (folder.names(), juce::StringArray ("Tavrinel.settings"));

        if (! c.fifo)
        {
            EXPECT_EQ (bytesOf (target), content);
        }
    }
}

// A file the user made read-only stays as they locked it, whoever runs the host (root may write any file): not
// replaced, not set aside, its mode kept. The changes last for the session, as for a file we may not write.
TEST_F (KeshAppSettings, ReadOnlyFileIsNeverWrittenAndChangesLastTheSession)
{
    struct Case
    {
        const char* name;
        mode_t mode;
        bool broken;
        bool throughLink;
        bool asUser; // an ordinary user owns the file and runs the host
        bool written;
    };

    const std::vector<Case> cases {
        { "read-only", 0444, false, false, false, false },
        { "readable by its owner alone", 0400, false, false, false, false },
        { "read-only and broken", 0444, true, false, false, false },
        { "read-only behind a link", 0444, false, true, false, false },
        { "read-only, as its owner", 0444, false, false, true, false },
        { "writable by its owner", 0644, false, false, false, true },
        { "writable by its owner, as its owner", 0644, false, false, true, true },
    };

    const std::string valid = R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="uiScale" val="2"/></PROPERTIES>)";
    const auto [user, group] = DroppedPrivileges::actingUser();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        // In the link case, the real file is real.xml and Tavrinel.settings becomes a relative
        // link to it.
        const auto real = folder.file (c.throughLink ? "real.xml" : "Tavrinel.settings");
        const auto path = folder.file ("Tavrinel.settings");
        const auto content = c.broken ? std::string ("broken") : valid;
        ASSERT_TRUE (real.replaceWithData (content.data(), content.size()));

        if (c.throughLink)
        {
            ASSERT_EQ (::symlink ("real.xml", path.getFullPathName().toRawUTF8()), 0);
        }

        if (c.asUser)
        {
            ASSERT_EQ (::chown (folder.folder.getFullPathName().toRawUTF8(), user, group), 0);
            ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), user, group), 0);
        }

        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), c.mode), 0);
        const auto before = identityOf (real);
        const auto namesBefore = folder.names();

        {
            std::optional<DroppedPrivileges> dropped;

            // Privileges are dropped only in the asUser cases; if they can't be dropped, the case
            // fails and the next begins.
            if (c.asUser && ! dropped.emplace().inEffect())
            {
                ADD_FAILURE() << "running as root and unable to act as the user nobody";
                continue;
            }

            AppSettings store (path);
            // A broken file reads as defaults, so uiScale is empty; a valid one gives its "2".
            EXPECT_EQ (store.props.getValue ("uiScale"), c.broken ? "" : "2");

            // The writer thread's flush, then the closing one.
            store.set ("tooltips", false);
            juce::Thread::sleep (150);
            store.set ("uiScale", 1.5);
            // The changes hold in memory even though the file is not written.
            EXPECT_EQ (store.props.getValue ("tooltips"), "0");
            EXPECT_EQ (store.props.getValue ("uiScale"), "1.5");
        }

        // No .bad copy and no temporary file, even when the read-only file is broken.
        EXPECT_EQ (folder.names(), namesBefore);

        if (c.written)
        {
            EXPECT_EQ (onDisk (path)["tooltips"], "0");
            // A writable file is rewritten, but its mode stays as it was.
            EXPECT_EQ (identityOf (real).mode, before.mode);
        }
        else
        {
            // Inode, mode and owner are all unchanged: the file was neither replaced nor touched.
            EXPECT_EQ (identityOf (real), before);
            EXPECT_EQ (bytesOf (real), content);
        }
    }
}

TEST_F (KeshAppSettings, BrokenFileSetAsideKeepsTheOlderCopiesAndIsNeverLost)
{
    // The names ".bad", ".bad-1" ... ".bad-4" in turn: '.' nothing, a digit the older copy of that number, 'd' a
    // folder, 'l' a link that leads nowhere, 'B' the broken file.
    struct Case
    {
        const char* name;
        const char* before;
        const char* after;
        bool written; // else the broken file stays where it is
    };

    // In each case every copy that can move goes to the next name it may take, and names held by
    // folders or links are passed over. For example, "0d1l." becomes "Bd0l1": B takes .bad, 0
    // moves past the folder to .bad-2, and 1 moves past the link to .bad-4. In "01234", copy 4 has
    // nowhere to go and is dropped. With no name free, the broken file stays and nothing is
    // written.
    const std::vector<Case> cases {
        { "no older copy", ".....", "B....", true },
        { "one older copy", "0....", "B0...", true },
        { "every place taken: the oldest goes", "01234", "B0123", true },
        { "\".bad\" is a folder: the next free name", "d....", "dB...", true },
        { "other things among the copies are passed over", "0d1l.", "Bd0l1", true },
        { "every name held by something else", "ddldd", "ddldd", false },
    };

    const auto copy = [] (const ScratchFolder& folder, size_t age) {
        // Age 0 is ".bad", and age n is ".bad-n".
        return folder.file ("Tavrinel.settings.bad" + (age == 0 ? juce::String() : "-" + juce::String ((int) age)));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        const std::string before = c.before, after = c.after;

        for (size_t age = 0; age < before.size(); ++age)
        {
            const auto at = copy (folder, age);

            if (before[age] == 'd')
                ASSERT_TRUE (at.getChildFile ("something").create()); // a folder that isn't empty
            else if (before[age] == 'l')
                ASSERT_TRUE (folder.file ("gone").createSymbolicLink (at, false));
            else if (before[age] != '.')
            {
                ASSERT_TRUE (at.replaceWithText ("older " + juce::String::charToString (before[age])));
            }
        }

        target.replaceWithText ("broken now");

        {
            AppSettings store (target);
            store.set ("tooltips", false);
        }

        if (c.written)
            EXPECT_EQ (onDisk (target)["tooltips"], "0");
        else
            EXPECT_EQ (target.loadFileAsString(), "broken now");

        for (size_t age = 0; age < after.size(); ++age)
        {
            SCOPED_TRACE (copy (folder, age).getFileName());
            const auto at = copy (folder, age);

            switch (after[age])
            {
                case '.': EXPECT_FALSE (at.exists() || at.isSymbolicLink()); break;
                case 'd': EXPECT_TRUE (at.getChildFile ("something").existsAsFile()); break;
                case 'l': EXPECT_TRUE (at.isSymbolicLink()); break;
                case 'B': EXPECT_EQ (at.loadFileAsString(), "broken now"); break;
                default:  EXPECT_EQ (at.loadFileAsString(), "older " + juce::String::charToString (after[age])); break;
            }
        }

        const auto taken = std::count_if (after.begin(), after.end(), [] (char place) { return place != '.'; });
        // The settings file, plus one entry for every place the after string marks as taken.
        EXPECT_EQ (folder.names().size(), 1 + taken);
    }
}

// A store on which the test acts, as another process would, between reading the broken file and setting it aside.
class StateRacedBeforeSettingAside : public AppSettings::State
{
public:
    StateRacedBeforeSettingAside (const juce::File& settingsFile, std::function<void()> act)
        : State (settingsFile), meanwhile (std::move (act))
    {
    }

protected:
    // act runs once, just before the normal setAside; exchange leaves meanwhile empty. asRead
    // carries the stamp taken when the file was read, so the normal setAside sees a file that
    // changed since then.
    bool setAside (const juce::File& target, const kesh::files::FileStamp& asRead) override
    {
        if (auto act = std::exchange (meanwhile, nullptr))
            act();

        return State::setAside (target, asRead);
    }

private:
    std::function<void()> meanwhile;
};

juce::String keysOnDisk (const juce::File& file)
{
    const auto pairs = onDisk (file);
    juce::StringArray described;

    for (int i = 0; i < pairs.size(); ++i)
        described.add (pairs.getAllKeys()[i] + "=" + pairs.getAllValues()[i]);

    return described.joinIntoString (" ");
}

TEST_F (KeshAppSettings, BrokenFileReplacedSinceItWasReadIsReadAgainNotSetAside)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> meanwhile;
        const char* keys;  // on disk afterwards
        const char* aside; // in ".bad" afterwards; nullptr: nothing set aside
    };

    const juce::String othersKeys = R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="a" val="1"/></PROPERTIES>)";

    // In the first case the other process has already set the broken file aside, so the store
    // reads its keys, merges b and writes no second copy. In the second, nothing is set aside at
    // all. In the third, the file is still broken, so the store sets aside its changed bytes and
    // writes only b.
    const std::vector<Case> cases {
        { "another process set it aside and wrote its keys", [&] (const juce::File& f) {
              ASSERT_TRUE (kesh::files::keepAside (f, 5));
              ASSERT_TRUE (kesh::files::writeText (f, othersKeys)); }, "a=1 b=2", "broken" },
        { "another process wrote its keys over it", [&] (const juce::File& f) {
              ASSERT_TRUE (kesh::files::writeText (f, othersKeys)); }, "a=1 b=2", nullptr },
        { "changed in place, still broken", [] (const juce::File& f) { ASSERT_TRUE (f.appendText (" and more")); }, "b=2", "broken and more" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        ASSERT_TRUE (target.replaceWithText ("broken"));

        StateRacedBeforeSettingAside state (target, [&] { c.meanwhile (target); });
        state.addPending ("b", "2");
        // Flushes straight on the State, with no writer thread involved.
        state.flush();

        EXPECT_EQ (keysOnDisk (target), c.keys);
        juce::StringArray names ("Tavrinel.settings");

        if (c.aside != nullptr)
        {
            names.add ("Tavrinel.settings.bad");
            EXPECT_EQ (folder.file ("Tavrinel.settings.bad").loadFileAsString(), c.aside);
        }

        EXPECT_EQ (folder.names(), names);
    }
}

TEST_F (KeshAppSettings, SettingsFileThatIsALinkIsWrittenThroughAndStaysALink)
{
    // The link's destination in the user's own folder, as the link names it.
    struct Case
    {
        const char* name;
        std::function<juce::String (const ScratchFolder& own)> make;
        juce::StringArray ownAfter; // the user's folder after a save
        int keysBefore;
        bool written; // else nothing behind the link changes
    };

    const std::string settings = R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="uiScale" val="2"/></PROPERTIES>)";
    // Mode 0600, so the test can check that the mode behind the link is kept after a save.
    const auto privateFile = [] (const juce::File& f, const std::string& content) {
        f.replaceWithData (content.data(), content.size());
        ::chmod (f.getFullPathName().toRawUTF8(), 0600);
    };

    const std::vector<Case> cases {
        { "link to a settings file", [&] (const ScratchFolder& own) {
              privateFile (own.file ("tavrinel.xml"), settings);
              return own.file ("tavrinel.xml").getFullPathName(); }, { "tavrinel.xml" }, 1, true },
        { "link to a link to it", [&] (const ScratchFolder& own) {
              privateFile (own.file ("tavrinel.xml"), settings);
              ::symlink ("tavrinel.xml", own.file ("current").getFullPathName().toRawUTF8());
              return own.file ("current").getFullPathName(); }, { "current", "tavrinel.xml" }, 1, true },
        { "link to a broken file: kept aside beside it", [&] (const ScratchFolder& own) {
              privateFile (own.file ("tavrinel.xml"), "broken");
              return own.file ("tavrinel.xml").getFullPathName(); }, { "tavrinel.xml", "tavrinel.xml.bad" }, 0, true },
        { "link that leads nowhere", [] (const ScratchFolder& own) {
              return own.file ("gone.xml").getFullPathName(); }, {}, 0, false },
        { "link to a folder", [] (const ScratchFolder& own) {
              own.file ("folder").createDirectory();
              return own.file ("folder").getFullPathName(); }, { "folder" }, 0, false },
        { "link to a FIFO", [] (const ScratchFolder& own) {
              ::mkfifo (own.file ("fifo").getFullPathName().toRawUTF8(), 0600);
              return own.file ("fifo").getFullPathName(); }, { "fifo" }, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder, own;
        const auto link = folder.file ("Tavrinel.settings");
        const auto destination = c.make (own);
        // An absolute link from the settings name to whatever the case made.
        ASSERT_EQ (::symlink (destination.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        const auto real = own.file ("tavrinel.xml");
        const auto before = identityOf (real);

        {
            AppSettings store (link);
            EXPECT_EQ (store.props.getAllProperties().size(), c.keysBefore);
            store.set ("tooltips", false);
        }

        EXPECT_TRUE (link.isSymbolicLink());
        // The link still names the same destination: the store wrote through it rather than
        // replacing the link with a file.
        EXPECT_EQ (link.getLinkedTarget().getFullPathName(), destination);
        EXPECT_EQ (folder.names(), juce::StringArray ("Tavrinel.settings"));
        EXPECT_EQ (own.names(), c.ownAfter);

        if (c.written)
        {
            EXPECT_EQ (onDisk (link)["tooltips"], "0");
            // A readable file keeps its "2". The broken file was set aside, so uiScale is missing
            // and reads as empty.
            EXPECT_EQ (onDisk (real)["uiScale"], c.keysBefore > 0 ? "2" : "");

            // A broken file is moved aside whole, so what follows it is a new file.
            if (c.keysBefore > 0)
            {
                // The file rewritten behind the link keeps mode 0600 and its owner.
                EXPECT_EQ (identityOf (real).mode & 0777, 0600u);
                EXPECT_EQ (identityOf (real).owner, before.owner);
            }
            else
            {
                EXPECT_EQ (own.file ("tavrinel.xml.bad").loadFileAsString(), "broken");
            }
        }
        else
        {
            EXPECT_FALSE (onDisk (link).containsKey ("tooltips"));
        }
    }
}

// The length of the text the writer renders for these pairs.
juce::int64 renderedBytes (const std::vector<std::pair<juce::String, juce::String>>& pairs)
{
    juce::XmlElement root ("PROPERTIES");

    for (const auto& [name, val] : pairs)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", name);
        value->setAttribute ("val", val);
    }

    // Rendered with JUCE's default text format (declaration and indentation) and measured in UTF-8
    // bytes.
    return (juce::int64) root.toString().getNumBytesAsUTF8();
}

TEST_F (KeshAppSettings, NothingIsWrittenThatTheReaderWouldRefuse)
{
    constexpr auto limit = AppSettings::maxFileBytes;

    // A pad whose file, once uiScale joins it, renders to exactly the limit.
    int padLength = 1000;
    // Each extra x adds one byte, so one step closes the gap. For example, if 1000 x's rendered
    // 1234 bytes short of the limit, padLength becomes 2234.
    padLength += (int) (limit - renderedBytes ({ { "pad", juce::String::repeatedString ("x", padLength) }, { "uiScale", "1.5" } }));
    ASSERT_EQ (renderedBytes ({ { "pad", juce::String::repeatedString ("x", padLength) }, { "uiScale", "1.5" } }), limit);

    // Compact, with no declaration or indentation, so the same pad sits well under the limit on
    // disk even when the rendered file would reach or pass it.
    const auto compactPad = [] (int length) {
        return "<PROPERTIES><VALUE name=\"pad\" val=\"" + std::string ((size_t) length, 'x') + "\"/></PROPERTIES>";
    };

    // Compact, just under the limit, with as many keys as the reader takes; indented as the writer renders it, over.
    std::string compact = "<PROPERTIES>";
    int compactKeys = 0;
    const std::string filler (240, 'v');

    // Each key adds about 265 bytes. Filling stops once fewer than 300 bytes remain before the
    // limit, or at 4000 keys.
    while ((juce::int64) compact.size() + 300 < limit && compactKeys < 4000)
        compact += "<VALUE name=\"k" + std::to_string (compactKeys++) + "\" val=\"" + filler + "\"/>";

    compact += "</PROPERTIES>";

    struct Case
    {
        const char* name;
        std::string content;
        juce::String key, value;
        int keysAfter; // as read back from the file
        bool written;
    };

    const std::vector<Case> cases {
        { "rendered to exactly the limit", compactPad (padLength), "uiScale", "1.5", 2, true },
        { "one byte over the limit", compactPad (padLength + 1), "uiScale", "1.5", 1, false },
        { "compact file just under the limit", compact, "uiScale", "1.5", compactKeys, false },
        { "a value too large to read back", compactPad (10), "big", juce::String::repeatedString ("y", (int) limit), 1, false },
        // Each character outside ASCII is written as a reference; a few thousand in one value pass the reader's bound.
        { "a value of 5000 characters outside ASCII", compactPad (10), "wide",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 5000), 1, false },
        { "a value of 200 characters outside ASCII", compactPad (10), "wide",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200), 2, true },
        // Few enough references for one value, but after so much text that reading them back would stall the editor.
        { "a value of 512 KB of text, then 1,000 characters outside ASCII", compactPad (10), "wide",
          juce::String::repeatedString ("x", 512 << 10) + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 1000), 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        target.replaceWithData (c.content.data(), c.content.size());
        // Every starting file is within the limit, so any refusal comes from what the store would
        // write.
        ASSERT_LE (target.getSize(), limit);

        {
            AppSettings store (target);
            store.set (c.key, c.value);
            // The value is always set in memory, whether or not it can be written.
            EXPECT_EQ (store.props.getValue (c.key), c.value);
        }

        auto saved = AppSettings::State::read (target);
        EXPECT_EQ (saved.getAllProperties().size(), c.keysAfter);
        EXPECT_EQ (saved.containsKey (c.key), c.written);
        EXPECT_LE (target.getSize(), limit);
        // A refused write leaves no .bad copy and no temporary file beside the settings.
        EXPECT_EQ (folder.names(), juce::StringArray ("Tavrinel.settings"));

        if (! c.written)
        {
            // A refused write leaves the file byte for byte as it was.
            EXPECT_EQ (bytesOf (target), c.content);
        }
    }
}

TEST_F (KeshAppSettings, FileIsReadAsUtf8AndValidValuesNeverChange)
{
    struct Case
    {
        const char* name;
        std::string other, comment; // raw bytes in the file
        juce::String otherRead;
        bool keptAside; // the original bytes, before invalid ones are replaced on disk
    };

    // U+FFFD, which stands in for each invalid byte or cut-short sequence.
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    // In the Latin-1 case, the bytes 0xFC and 0xDF are not valid UTF-8 and read as two replacement
    // characters. Any invalid byte, even in a comment, means the file is kept aside before the
    // rewrite changes those bytes.
    const std::vector<Case> cases {
        { "all valid", "ok", "", "ok", false },
        { "a Latin-1 value beside them", "Gr\xfc\xdf" "e", "", "Gr" + replacement + replacement + "e", true },
        { "an invalid byte in a comment", "ok", "\xff", "ok", true },
        { "a sequence cut short", "\xe6\x97", "", replacement, true },
    };

    // Characters of one to four bytes, and ones the writer escapes.
    const juce::String greeting (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x9b"));
    const juce::String marks ("a \"q\" & <b> 'c'\ttab");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        const auto content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><!-- " + c.comment + " -->"
                             + "<VALUE name=\"greeting\" val=\"" + greeting.toStdString() + "\"/>"
                             + "<VALUE name=\"marks\" val=\"a &quot;q&quot; &amp; &lt;b&gt; 'c'&#9;tab\"/>"
                             + "<VALUE name=\"other\" val=\"" + c.other + "\"/></PROPERTIES>";
        target.replaceWithData (content.data(), content.size());

        {
            AppSettings store (target);
            EXPECT_EQ (store.props.getValue ("greeting"), greeting);
            // Entity and character references in the file decode to plain characters in memory.
            EXPECT_EQ (store.props.getValue ("marks"), marks);
            EXPECT_EQ (store.props.getValue ("other"), c.otherRead);
            store.set ("tooltips", false);
        }

        const std::vector<std::pair<juce::String, juce::String>> saved {
            { "greeting", greeting }, { "marks", marks }, { "other", c.otherRead }, { "tooltips", "0" }
        };
        // The values are written back exactly as read, invalid bytes now replaced, with the new
        // key last.
        EXPECT_EQ (pairsInFileOrder (target), saved);

        const auto aside = folder.file ("Tavrinel.settings.bad");
        EXPECT_EQ (aside.existsAsFile(), c.keptAside);

        if (c.keptAside)
        {
            EXPECT_EQ (bytesOf (aside), content);
        }
    }
}

double threadCpuMs()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500,000 ns give 2000.5 ms.
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// This thread's time for what opening a store on the file, changing one key and closing it do (the read, then
// the merge and rewrite of the closing flush); the best of three. Thread time leaves out the disk and the load.
double openSetCloseMs (const juce::File& file)
{
    // Starts far above any real time, so the first round sets best.
    double best = 1.0e9;

    for (int round = 0; round < 3; ++round)
    {
        const auto start = threadCpuMs();
        // Only the cost of reading matters here; the result is thrown away.
        const auto props = AppSettings::State::read (file);
        AppSettings::State state (file);
        // A different value each round means every flush has a real change to merge and write.
        state.addPending ("uiScale", juce::String (round));
        state.flush();
        best = std::min (best, threadCpuMs() - start);
    }

    return best;
}

TEST_F (KeshAppSettings, OpeningAndClosingCostsTimeLinearInTheNumberOfKeys)
{
    // 4000 keys is still within what the reader accepts.
    constexpr int fewer = 1000, more = 4 * fewer; // the most a file may hold is a few thousand
    ScratchFolder folder;
    std::vector<double> costs;

    for (const int keys : { fewer, more })
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n";

        for (int i = 0; i < keys; ++i)
            text << "  <VALUE name=\"key" << i << "\" val=\"" << i << "\"/>\r\n";

        text << "</PROPERTIES>\r\n";
        const auto settings = folder.file (juce::String (keys) + ".settings");
        settings.replaceWithData (text.getData(), text.getDataSize());

        costs.push_back (openSetCloseMs (settings));
        // One more key than written, because the flushes added uiScale.
        EXPECT_EQ (AppSettings::State::read (settings).getAllProperties().size(), keys + 1);
    }

    // Linear work grows four times with four times the keys; a search through the keys per key grew sixteen times.
    EXPECT_LT (costs[1], 8.0 * costs[0]) << costs[0] << " ms for " << fewer << " keys, " << costs[1] << " ms for " << more;
}
} // namespace
