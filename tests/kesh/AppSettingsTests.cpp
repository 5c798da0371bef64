#include "kesh/AppSettings.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#if JUCE_LINUX
 #include <sys/inotify.h>
 #include <unistd.h>
#endif

namespace
{
using kesh::AppSettings;

juce::StringPairArray onDisk (const juce::File& file)
{
    auto set = AppSettings::State::read (file);
    return set.getAllProperties();
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

class KeshAppSettings : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    const juce::File file = scratch.file ("Tavrinel").getChildFile ("Tavrinel.settings");
};

TEST_F (KeshAppSettings, ReadsAnyTagCaseAndMergesNewKeysAfterTheFilesOwn)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<properties>
  <value name="b" val="x"/>
  <VALUE val="no name"/>
  <Value name="a" val="1"/>
  <VALUE name="noval"/>
  <OTHER name="c" val="not a value"/>
</properties>)");

    const juce::String longKey = juce::String::repeatedString ("k", 70);

    {
        AppSettings store (file);
        EXPECT_EQ (store.props.getAllProperties().getAllKeys(), juce::StringArray ("b", "a", "noval"));
        EXPECT_EQ (store.props.getValue ("noval", "default"), "");
        EXPECT_EQ (store.props.getDoubleValue ("uiScale", 1.0), 1.0);

        store.set ("c", true);
        store.set ("a", 2.5);
        store.set (longKey, 0);
        EXPECT_EQ (store.props.getValue ("a"), "2.5");
    }

    const auto saved = onDisk (file);
    EXPECT_EQ (saved.getAllKeys(), juce::StringArray ("b", "a", "noval", "c", longKey));
    EXPECT_EQ (saved.getAllValues(), juce::StringArray ("x", "2.5", "", "1", "0"));

    // JUCE's default XML text: declaration first, CR LF line ends, long tags wrapped onto further lines.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("name=\"" + longKey + "\"\r\n")) << text;
}

#if JUCE_LINUX
// Counts completed writes of one file: renames onto it and writes in place.
class WriteCounter
{
public:
    explicit WriteCounter (const juce::File& target) : name (target.getFileName().toStdString())
    {
        fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch (fd, target.getParentDirectory().getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }

    ~WriteCounter() { ::close (fd); }

    int count()
    {
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));

            if (got <= 0)
                return total;

            for (char* p = buffer; p < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);

                if (event->len > 0 && name == event->name)
                    ++total;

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

        juce::Thread::sleep (250);
        EXPECT_EQ (writes.count(), 1);
        EXPECT_EQ (onDisk (file).size(), 10);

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
    EXPECT_EQ (onDisk (file)["lock.Oversampling"], "1");
    EXPECT_EQ (onDisk (file)["tooltips"], "0");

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
    constexpr int storeCount = 4, keysEach = 12;
    std::vector<std::thread> threads;

    // Each store is closed on its own thread while the writer flushes the others.
    for (int s = 0; s < storeCount; ++s)
        threads.emplace_back ([this, s] {
            AppSettings store (file);

            for (int k = 0; k < keysEach; ++k)
            {
                store.set ("s" + juce::String (s) + "k" + juce::String (k), k);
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
        std::function<std::string()> content; // empty: no file
        bool keptAside;
        bool asideTaken = false; // a folder already holds the ".bad" name, so the file can't be kept
    };

    const std::string deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000).toStdString();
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
        { "oversized", [] { return "<PROPERTIES><VALUE name=\"uiScale\" val=\"2\"/><VALUE name=\"pad\" val=\"" + std::string (2 << 20, 'x') + "\"/></PROPERTIES>"; }, true },
        { "not xml, and the file can't be kept aside", [] { return std::string ("uiScale=2"); }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        const auto target = folder.file ("Tavrinel.settings");
        const auto aside = folder.file ("Tavrinel.settings.bad");
        const auto content = c.content();
        folder.file ("other.dtd").replaceWithText ("<!ENTITY k \"3\">");

        if (! content.empty())
            target.replaceWithData (content.data(), content.size());

        if (c.asideTaken)
        {
            ASSERT_TRUE (aside.getChildFile ("something").create()); // a folder that isn't empty
        }

        {
            AppSettings store (target);
            EXPECT_EQ (store.props.getAllProperties().size(), 0);
            EXPECT_DOUBLE_EQ (store.props.getDoubleValue ("uiScale", 1.0), 1.0);
            // Reading alone changes nothing.
            EXPECT_EQ (bytesOf (target), content);
            EXPECT_EQ (aside.exists(), c.asideTaken);

            store.set ("tooltips", false);
        }

        // The changes are written whether or not the broken file could be kept.
        const auto saved = onDisk (target);
        EXPECT_EQ (saved.getAllKeys(), juce::StringArray ("tooltips"));
        EXPECT_EQ (aside.existsAsFile(), c.keptAside);
        EXPECT_EQ (aside.isDirectory(), c.asideTaken);

        if (c.keptAside)
        {
            EXPECT_EQ (bytesOf (aside), content);
        }
    }
}

// A writer whose first flush hangs until the test lets it go, as a write to a blocked disk would.
class StuckWriter : public AppSettings::Writer
{
public:
    struct Gate
    {
        juce::WaitableEvent entered { true }, release { true };
    };

    explicit StuckWriter (std::shared_ptr<Gate> g) : gate (std::move (g)) {}

protected:
    void flush (AppSettings::State& state) override
    {
        if (first.exchange (false))
        {
            gate->entered.signal();
            gate->release.wait (-1);
        }

        Writer::flush (state);
    }

private:
    std::shared_ptr<Gate> gate;
    std::atomic<bool> first { true };
};

TEST_F (KeshAppSettings, WriterStuckOnADiskIsLeftBehindAfterTwoSecondsAndNoKeyIsLost)
{
    auto gate = std::make_shared<StuckWriter::Gate>();
    auto writer = AppSettings::Writer::start (std::make_unique<StuckWriter> (gate));

    const auto stuckFile = scratch.file ("stuck.settings");
    const auto queuedFile = scratch.file ("queued.settings");
    auto stuck = std::make_shared<AppSettings::State> (stuckFile);
    auto queued = std::make_shared<AppSettings::State> (queuedFile);

    stuck->addPending ("a", "1");
    writer->enqueue (stuck);
    ASSERT_TRUE (gate->entered.wait (5000));

    // Queued while the thread hangs: only the closing thread can still write it.
    queued->addPending ("b", "2");
    writer->enqueue (queued);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    writer.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_GE (took, AppSettings::Writer::shutdownWaitMs - 50);
    EXPECT_LT (took, AppSettings::Writer::shutdownWaitMs + 1500);
    EXPECT_EQ (onDisk (queuedFile)["b"], "2");
    EXPECT_FALSE (stuckFile.exists());

    // Once the disk comes back, the left-behind thread finishes its write.
    gate->release.signal();
    for (int i = 0; i < 200 && ! stuckFile.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (onDisk (stuckFile)["a"], "1");

    // A writer that ends in time is let go at once, and stores keep working with a fresh one.
    const auto closeStart = juce::Time::getMillisecondCounterHiRes();
    AppSettings::Writer::start (std::make_unique<AppSettings::Writer>()).reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closeStart, 1000.0);

    {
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
    const std::vector<std::string> snippets { "<", ">", "/>", "&", "&#x110000;", "&#0;", "&bogus;", "\"", "'", "<![CDATA[",
                                              "<!--", "<?", "<!DOCTYPE a [<!ENTITY e \"&e;\">]>", "<a>", "</a>", std::string (1, '\0'),
                                              juce::String::repeatedString ("<a>", 200).toStdString() };

    std::mt19937 random (20240521);
    const auto pick = [&] (size_t n) { return (size_t) (random() % std::max<size_t> (n, 1)); };
    file.getParentDirectory().createDirectory();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int round = 0; round < 400; ++round)
    {
        auto text = valid;

        switch (round % 4)
        {
            case 0: text.resize (pick (text.size())); break;
            case 1: for (int i = 0; i < 4; ++i) text[pick (text.size())] = (char) random(); break;
            case 2: for (int i = 0; i < 3; ++i) text.insert (pick (text.size()), snippets[pick (snippets.size())]); break;
            default: text.erase (pick (text.size()), pick (40)); text.insert (pick (text.size()), snippets[pick (snippets.size())]); break;
        }

        SCOPED_TRACE (juce::String ("round ") + juce::String (round));
        file.replaceWithData (text.data(), text.size());
        AppSettings::State::read (file);

        // Now and then the whole round trip: whatever was there, a flush leaves a file that reads back.
        if (round % 25 == 0)
        {
            {
                AppSettings store (file);
                store.set ("round", round);
            }

            EXPECT_EQ (onDisk (file)["round"], juce::String (round));
            file.getSiblingFile ("Tavrinel.settings.bad").deleteFile();
        }
    }

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
}
} // namespace
