#pragma once

#include "kesh/Files.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kesh
{
// The user's per-product preferences, read from memory and written in the background. Several stores may
// share one file: the writer merges only the keys each store changed, so stores never erase each other's keys.
class AppSettings
{
public:
    class State;
    class Writer;

    // The product's file under the maker's data root.
    explicit AppSettings (const juce::String& productName);
    // Any settings file; lets tests stay out of the user's folders.
    explicit AppSettings (const juce::File& settingsFile);
    // Has the writer write pending changes at once and waits for that at most the writer's shutdown wait, then
    // lets go of the writer. What a stalled disk still holds up is written by the writer's thread once the disk
    // answers, or not at all: never half.
    ~AppSettings();

    AppSettings (const AppSettings&) = delete;
    AppSettings& operator= (const AppSettings&) = delete;

    static juce::File settingsFileFor (const juce::String& productName);

    // The largest settings file that is read, and so the largest that is ever written.
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    // The only way to change a value; queues the change for the writer unless the text is unchanged.
    void set (const juce::String& key, const juce::var& value);

    const juce::File& getFile() const noexcept;

    // The values in memory, for reading (getBoolValue / getDoubleValue with their defaults); change them with set().
    juce::PropertySet props { false };

private:
    std::shared_ptr<State> state;
    std::shared_ptr<Writer> writer;
};

// One store's file and the changes waiting to be written.
class AppSettings::State
{
public:
    explicit State (const juce::File& settingsFile);
    virtual ~State() = default;

    // The file's keys, sorted by name; a missing, broken, unreadable or refused file gives an empty set.
    // Invalid UTF-8 is read as U+FFFD; every valid character is kept.
    static juce::PropertySet read (const juce::File& file);

    // Merges the pending pairs into the file; a link is written through to its file and stays. A file that can't
    // be parsed, or held invalid UTF-8, is kept aside first as ".bad" (older copies move on to ".bad-1" up to
    // ".bad-4"; a name held by anything but a plain file is skipped); only the very file that was read is, so
    // one that another file or a change has replaced since is read and merged instead. A file that can't be
    // kept aside, that exists but can't be read, or that the user made read-only (its owner may not write it)
    // is never replaced, nor is a link that leads nowhere or to no plain file; and nothing is written that
    // would be too large to read back: the file keeps its keys then, and the pairs stay in memory only. Pairs
    // whose write failed (a full disk) wait for the next flush, unless a newer value was set meanwhile.
    void flush();

    void addPending (const juce::String& key, const juce::String& text);
    bool hasPending();

    const juce::File file;

protected:
    // Sets the broken file aside, as it was read: false when it can't be kept, or is no longer that file. Tests
    // stand in for another process acting between the read and this.
    virtual bool setAside (const juce::File& target, const files::FileStamp& asRead);

private:
    enum class Merge
    {
        settled,  // written, or left alone on purpose
        failed,   // the write failed: the changes still wait
        readAgain // another file or a change took the place of the broken one read
    };

    // False when the write failed.
    bool write (const juce::StringPairArray& changes);
    void putBack (const juce::StringPairArray& changes);
    // Reads the file once, merges the changes in and writes it.
    Merge mergeInto (const juce::File& target, const juce::StringPairArray& changes);

    std::mutex pendingLock;
    std::mutex writeLock;
    juce::StringPairArray pending { true };
};

// The process-wide background thread that flushes queued States.
class AppSettings::Writer : public juce::Thread
{
public:
    // The longest closing a store or letting go of the writer waits for its thread.
    static constexpr int shutdownWaitMs = 2000;

    // The running writer, started when there is none yet.
    static std::shared_ptr<Writer> acquire();

    // Starts the writer's thread and hands out its owner. Letting go of the last reference asks the thread to
    // write what is queued and stop, and waits up to shutdownWaitMs for it (less when a closing store set an
    // earlier end), so a write stuck on a blocked disk can't hang the host. A thread that is still busy by then
    // finishes on its own, writing every queued key once the disk answers; its writer is deleted once it has ended.
    static std::shared_ptr<Writer> start (std::unique_ptr<Writer> writer);

    Writer();
    ~Writer() override;

    // The queue keeps each State until it is written.
    void enqueue (std::shared_ptr<State> state);
    // Queued to be written at once, without the pause for a burst; the event is signalled once it is.
    std::shared_ptr<juce::WaitableEvent> flushSoon (std::shared_ptr<State> state);
    // Letting go of the last reference waits for the thread no later than this (a millisecond counter).
    void endBy (double millisecondCounter);
    void run() override;
    void drain();

protected:
    // One queued State's flush; tests stand in for a disk that blocks.
    virtual void flush (State& state);

private:
    static void retire (Writer* writer);
    static void deleteEndedWriters();

    static constexpr int burstPauseMs = 30;

    struct Closing
    {
        std::shared_ptr<State> state;
        std::shared_ptr<juce::WaitableEvent> flushed;
    };

    void writeClosing();
    void flushIfPending (State& state);

    std::mutex queueLock;
    std::vector<std::shared_ptr<State>> queue;
    std::vector<Closing> closing;
    juce::WaitableEvent wake { false };
    std::atomic<double> retireBy { 0.0 };
};
} // namespace kesh
