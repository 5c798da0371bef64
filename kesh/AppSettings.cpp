#include "kesh/AppSettings.h"

#include "kesh/Files.h"
#include "kesh/XmlText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesh
{
namespace
{
// A settings file is a root with one VALUE (name, val) per key: four names and two attributes an element
// however many keys it holds, and short values (the writer turns each character outside ASCII into a
// reference). Anything far past that is not ours, and JUCE's parser would take time growing with its square.
// What the references cost is bounded to a few milliseconds; a value of a thousand characters outside ASCII,
// each written as a reference, stays well within it. Keys are bounded too: JUCE builds an element, its attributes
// and strings for each, so tens of thousands of short keys in a file of the size limit took a tenth of a second.
constexpr XmlBounds settingsXmlBounds { .maxDepth = 8, .maxNames = 64, .maxElements = 4096, .maxAttributesPerElement = 64,
                                        .maxReferencesPerValue = 1024, .maxBytesBeforeReferences = 1 << 23 };

// Stores on one file each read, merge and rewrite it; one at a time, or a key set by one is lost.
std::mutex& fileMergeLock()
{
    // Never destroyed: a store may still close while the process tears down its statics.
    static auto* lock = new std::mutex;
    return *lock;
}

// Copies of broken files kept beside the settings file: ".bad", then ".bad-1" up to ".bad-4", newest first.
constexpr int keptBrokenCopies = 5;

// How often a broken file that others keep replacing is read again before the changes stay in memory.
constexpr int brokenFileReadings = 4;

// A file's keys in file order. One hashed lookup per key keeps reading and merging linear in their number
// (JUCE's pair arrays search every key they hold on each insertion).
class OrderedKeys
{
public:
    void set (const juce::String& key, const juce::String& value)
    {
        const auto [found, added] = index.try_emplace (key, pairs.size());

        if (added)
            pairs.emplace_back (key, value);
        else
            pairs[found->second].second = value;
    }

    const std::vector<std::pair<juce::String, juce::String>>& all() const noexcept { return pairs; }

private:
    std::vector<std::pair<juce::String, juce::String>> pairs;
    std::unordered_map<juce::String, size_t> index;
};

enum class FileStatus
{
    absent, // missing or blank: nothing to lose
    parsed,
    repaired,    // parsed once invalid UTF-8 was replaced; the original bytes are kept aside before a rewrite
    unparseable, // kept aside before a rewrite
    unreadable   // not ours to read, so not ours to replace either
};

// asRead gets the stamp of the file read, when one was.
FileStatus load (const juce::File& file, OrderedKeys& into, std::optional<files::FileStamp>& asRead)
{
    juce::String text;
    const auto result = files::readTextResult (file, text, AppSettings::maxFileBytes);
    asRead = result.stamp;

    switch (result.status)
    {
        case files::ReadStatus::missing:
        case files::ReadStatus::blank:      return FileStatus::absent;
        case files::ReadStatus::unreadable: return FileStatus::unreadable;
        case files::ReadStatus::tooLarge:   return FileStatus::unparseable;
        case files::ReadStatus::text:       break;
    }

    const auto xml = parseXmlText (text, settingsXmlBounds);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PROPERTIES"))
        return FileStatus::unparseable;

    for (auto* child : xml->getChildIterator())
    {
        const auto name = child->getStringAttribute ("name");

        if (child->getTagName().equalsIgnoreCase ("VALUE") && name.isNotEmpty())
            into.set (name, child->getStringAttribute ("val"));
    }

    return result.replacedInvalidBytes ? FileStatus::repaired : FileStatus::parsed;
}


juce::String render (const OrderedKeys& keys)
{
    juce::XmlElement root ("PROPERTIES");
    const auto& pairs = keys.all();

    // Built from the back: appending a child walks the whole list each time, prepending does not.
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
    {
        auto* value = new juce::XmlElement ("VALUE");
        value->setAttribute ("name", pair->first);
        value->setAttribute ("val", pair->second);
        root.prependChildElement (value);
    }

    return root.toString();
}

// Every pair at once, sorted by key: setting them one by one in file order searches the whole set each time.
juce::PropertySet toPropertySet (const OrderedKeys& keys)
{
    std::map<juce::String, juce::String> map;

    for (const auto& [key, value] : keys.all())
        map.emplace (key, value);

    juce::PropertySet set (false);
    set.getAllProperties().addMap (map);
    return set;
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
    // The writer's thread writes what is pending and keeps the State until then; it is waited for no longer than
    // the writer's own shutdown wait, so a stalled disk can't hang whoever closes us. A disk that answers has the
    // changes by the time we return.
    const auto closingBy = juce::Time::getMillisecondCounterHiRes() + Writer::shutdownWaitMs;

    if (state->hasPending())
        writer->flushSoon (state)->wait (Writer::shutdownWaitMs);

    writer->endBy (closingBy);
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
    // load() fills the keys only from a file it parsed whole.
    OrderedKeys keys;
    std::optional<files::FileStamp> asRead;
    load (fileToRead, keys, asRead);
    return toPropertySet (keys);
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

    if (changes.size() > 0 && ! write (changes))
        putBack (changes);
}

void AppSettings::State::putBack (const juce::StringPairArray& changes)
{
    const std::lock_guard guard (pendingLock);

    // A newer value set meanwhile is the one to write.
    for (int i = 0; i < changes.size(); ++i)
        if (! pending.containsKey (changes.getAllKeys()[i]))
            pending.set (changes.getAllKeys()[i], changes.getAllValues()[i]);
}

bool AppSettings::State::write (const juce::StringPairArray& changes)
{
    const std::lock_guard merging (fileMergeLock());

    // A link is written through, so it stays; one that leads nowhere, or to no plain file, is left alone, and
    // so is a file the user made read-only.
    const auto target = files::writeTarget (file);

    if (target == juce::File() || files::isReadOnlyByOwner (target))
        return true;

    // A broken file that another process replaced or changed since we read it is read again rather than set
    // aside: the file there now may be good, and its keys must stay.
    for (int reading = 0; reading < brokenFileReadings; ++reading)
        if (const auto merged = mergeInto (target, changes); merged != Merge::readAgain)
            return merged == Merge::settled;

    return true;
}

AppSettings::State::Merge AppSettings::State::mergeInto (const juce::File& target, const juce::StringPairArray& changes)
{
    OrderedKeys merged;
    std::optional<files::FileStamp> asRead;
    const auto status = load (file, merged, asRead);

    // Someone else's file, or one we may not read: its keys can't be merged, so it is left as it is.
    if (status == FileStatus::unreadable)
        return Merge::settled;

    for (int i = 0; i < changes.size(); ++i)
        merged.set (changes.getAllKeys()[i], changes.getAllValues()[i]);

    const auto text = render (merged);

    // Never write what the reader would refuse (too large, or a value crowded with the references the writer
    // makes of characters outside ASCII): the file keeps its keys and the changes stay in memory.
    if (static_cast<juce::int64> (text.getNumBytesAsUTF8()) > AppSettings::maxFileBytes || ! isPlainXml (text, settingsXmlBounds))
        return Merge::settled;

    // A broken file that is still the one we read but can't be kept aside stays as it is, and the changes in memory.
    if ((status == FileStatus::unparseable || status == FileStatus::repaired)
        && (! asRead.has_value() || ! setAside (target, *asRead)))
        return files::stampOf (target) == asRead ? Merge::settled : Merge::readAgain;

    // A failed write leaves the old file.
    return files::writeText (target, text) ? Merge::settled : Merge::failed;
}

bool AppSettings::State::setAside (const juce::File& target, const files::FileStamp& asRead)
{
    return files::keepAside (target, keptBrokenCopies, asRead);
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

    // What is still queued is the thread's to write: never written here, where a stalled disk would hang us.
    const auto by = writer->retireBy.load();
    const auto waitMs = by > 0.0 ? juce::jlimit (0.0, (double) shutdownWaitMs, by - juce::Time::getMillisecondCounterHiRes())
                                 : (double) shutdownWaitMs;
    const bool ended = writer->waitForThreadToExit (juce::roundToInt (waitMs));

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

void AppSettings::Writer::enqueue (std::shared_ptr<State> stateToFlush)
{
    {
        const std::lock_guard guard (queueLock);
        queue.push_back (std::move (stateToFlush));
    }

    wake.signal();
}

std::shared_ptr<juce::WaitableEvent> AppSettings::Writer::flushSoon (std::shared_ptr<State> stateToFlush)
{
    auto flushed = std::make_shared<juce::WaitableEvent> (true);

    {
        const std::lock_guard guard (queueLock);
        closing.push_back ({ std::move (stateToFlush), flushed });
    }

    wake.signal();
    // Served within the pause for a burst, too.
    notify();
    return flushed;
}

void AppSettings::Writer::endBy (double millisecondCounter)
{
    retireBy = millisecondCounter;
}

void AppSettings::Writer::run()
{
    while (! threadShouldExit())
    {
        wake.wait (500);

        // A short pause lets a burst of changes go out as one write; a closing store's go out at once.
        for (auto pauseEnd = juce::Time::getMillisecondCounterHiRes() + burstPauseMs;;)
        {
            const auto left = pauseEnd - juce::Time::getMillisecondCounterHiRes();

            if (left <= 0.0 || threadShouldExit())
                break;

            wait (juce::jmax (1, juce::roundToInt (left)));
            writeClosing();
        }

        drain();
    }

    // Whatever was queued until the last store let go.
    drain();
}

void AppSettings::Writer::drain()
{
    writeClosing();
    std::vector<std::shared_ptr<State>> taken;

    {
        const std::lock_guard guard (queueLock);
        taken.swap (queue);
    }

    for (auto& state : taken)
        flushIfPending (*state);
}

void AppSettings::Writer::writeClosing()
{
    std::vector<Closing> taken;

    {
        const std::lock_guard guard (queueLock);
        taken.swap (closing);
    }

    for (auto& entry : taken)
    {
        flushIfPending (*entry.state);
        entry.flushed->signal();
    }
}

void AppSettings::Writer::flushIfPending (State& state)
{
    // Skipped before its write lock, which a stuck flush may hold.
    if (state.hasPending())
        flush (state);
}

void AppSettings::Writer::flush (State& state)
{
    state.flush();
}
} // namespace kesh
