#include "kesh/AppSettings.h"

#include "kesh/Files.h"
#include "kesh/XmlText.h"

#include <algorithm>
#include <cstdio>

namespace kesh
{
namespace
{
// A settings file is a handful of keys; anything far bigger or deeper is not ours.
constexpr juce::int64 maxSettingsBytes = 1024 * 1024;
constexpr int maxSettingsDepth = 8;

// Stores on one file each read, merge and rewrite it; one at a time, or a key set by one is lost.
std::mutex& fileMergeLock()
{
    // Never destroyed: a store may still close while the process tears down its statics.
    static auto* lock = new std::mutex;
    return *lock;
}

enum class FileStatus
{
    absent, // missing or blank: nothing to lose
    parsed,
    unparseable
};

FileStatus load (const juce::File& file, juce::PropertySet& into)
{
    if (! file.existsAsFile())
        return FileStatus::absent;

    juce::String text;

    if (! files::readText (file, text, maxSettingsBytes))
        return (text.trim().isEmpty() && file.getSize() <= maxSettingsBytes) ? FileStatus::absent : FileStatus::unparseable;

    const auto xml = parseXmlText (text, maxSettingsDepth);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PROPERTIES"))
        return FileStatus::unparseable;

    for (auto* child : xml->getChildIterator())
    {
        const auto name = child->getStringAttribute ("name");

        if (child->getTagName().equalsIgnoreCase ("VALUE") && name.isNotEmpty())
            into.setValue (name, child->getStringAttribute ("val"));
    }

    return FileStatus::parsed;
}

// A file we can't parse may still hold the user's keys; keep it for them instead of overwriting it.
bool keepAside (const juce::File& file)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".bad");
    return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
}

juce::String render (juce::PropertySet& set)
{
    juce::XmlElement root ("PROPERTIES");
    const auto& all = set.getAllProperties();

    for (int i = 0; i < all.size(); ++i)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", all.getAllKeys()[i]);
        value->setAttribute ("val", all.getAllValues()[i]);
    }

    return root.toString();
}
} // namespace

//==============================================================================
AppSettings::AppSettings (const juce::String& productName) : AppSettings (settingsFileFor (productName)) {}

AppSettings::AppSettings (const juce::File& settingsFile)
    : state (std::make_shared<State> (settingsFile)), writer (Writer::acquire())
{
    settingsFile.getParentDirectory().createDirectory();
    props = State::read (settingsFile);
}

AppSettings::~AppSettings()
{
    state->flush();
    writer.reset();
}

juce::File AppSettings::settingsFileFor (const juce::String& productName)
{
    return files::dataRoot().getChildFile (productName).getChildFile (productName + ".settings");
}

void AppSettings::set (const juce::String& key, const juce::var& value)
{
    if (key.isEmpty())
        return;

    const auto text = value.toString();

    if (props.containsKey (key) && props.getValue (key) == text)
        return;

    props.setValue (key, text);
    state->addPending (key, text);
    writer->enqueue (state);
}

const juce::File& AppSettings::getFile() const noexcept
{
    return state->file;
}

//==============================================================================
AppSettings::State::State (const juce::File& settingsFile) : file (settingsFile) {}

juce::PropertySet AppSettings::State::read (const juce::File& fileToRead)
{
    // load() fills the set only from a file it parsed whole.
    juce::PropertySet set (false);
    load (fileToRead, set);
    return set;
}

void AppSettings::State::addPending (const juce::String& key, const juce::String& text)
{
    const std::lock_guard guard (pendingLock);
    pending.set (key, text);
}

bool AppSettings::State::hasPending()
{
    const std::lock_guard guard (pendingLock);
    return pending.size() > 0;
}

void AppSettings::State::flush()
{
    const std::lock_guard writing (writeLock);
    juce::StringPairArray changes;

    {
        const std::lock_guard guard (pendingLock);
        changes = pending;
        pending.clear();
    }

    if (changes.size() == 0)
        return;

    const std::lock_guard merging (fileMergeLock());
    juce::PropertySet merged (false);

    // The changes outweigh a file that can't be read: they are written even when it can't be kept aside.
    if (load (file, merged) == FileStatus::unparseable)
        keepAside (file);

    for (int i = 0; i < changes.size(); ++i)
        merged.setValue (changes.getAllKeys()[i], changes.getAllValues()[i]);

    // A failed write leaves the old file; the values stay in memory for the rest of the session.
    files::writeText (file, render (merged));
}

//==============================================================================
namespace
{
// Writers whose thread outlived the shutdown wait, until that thread has ended. Never destroyed: a store
// may close while the process tears down its statics.
std::mutex& parkingLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<AppSettings::Writer*>& parkedWriters()
{
    static auto* writers = new std::vector<AppSettings::Writer*>;
    return *writers;
}
} // namespace

std::shared_ptr<AppSettings::Writer> AppSettings::Writer::acquire()
{
    static auto* registryLock = new std::mutex;
    static auto* current = new std::weak_ptr<Writer>;

    deleteEndedWriters();
    const std::lock_guard guard (*registryLock);

    if (auto running = current->lock())
        return running;

    auto created = start (std::make_unique<Writer>());
    *current = created;
    return created;
}

std::shared_ptr<AppSettings::Writer> AppSettings::Writer::start (std::unique_ptr<Writer> writer)
{
    writer->startThread (juce::Thread::Priority::low);
    return { writer.release(), &Writer::retire };
}

void AppSettings::Writer::retire (Writer* writer)
{
    writer->signalThreadShouldExit();
    writer->wake.signal();
    writer->notify();
    const bool ended = writer->waitForThreadToExit (shutdownWaitMs);
    writer->drain();

    if (ended)
    {
        delete writer;
        return;
    }

    const std::lock_guard guard (parkingLock());
    parkedWriters().push_back (writer);
}

void AppSettings::Writer::deleteEndedWriters()
{
    std::vector<Writer*> ended;

    {
        const std::lock_guard guard (parkingLock());
        auto& parked = parkedWriters();
        const auto stillRunning = std::partition (parked.begin(), parked.end(), [] (Writer* w) { return w->isThreadRunning(); });
        ended.assign (stillRunning, parked.end());
        parked.erase (stillRunning, parked.end());
    }

    for (auto* writer : ended)
        delete writer;
}

AppSettings::Writer::Writer() : juce::Thread ("Keshware settings writer") {}

// Reached only once the thread has ended (see retire), so juce::Thread's own stop never waits.
AppSettings::Writer::~Writer() = default;

void AppSettings::Writer::enqueue (std::weak_ptr<State> stateToFlush)
{
    {
        const std::lock_guard guard (queueLock);
        queue.push_back (std::move (stateToFlush));
    }

    wake.signal();
}

void AppSettings::Writer::run()
{
    while (! threadShouldExit())
    {
        wake.wait (500);
        // A short pause lets a burst of changes go out as one write.
        wait (30);
        drain();
    }
}

void AppSettings::Writer::drain()
{
    std::vector<std::weak_ptr<State>> taken;

    {
        const std::lock_guard guard (queueLock);
        taken.swap (queue);
    }

    // A State with nothing pending is skipped before its write lock, which a stuck flush may hold.
    for (auto& entry : taken)
        if (auto alive = entry.lock(); alive != nullptr && alive->hasPending())
            flush (*alive);
}

void AppSettings::Writer::flush (State& state)
{
    state.flush();
}
} // namespace kesh
