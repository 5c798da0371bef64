#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** An asynchronous update on the message thread, like juce::AsyncUpdater's, for an owner that a host may
    destroy on a thread of its own.

    juce::AsyncUpdater calls back into its owner, so a callback that the message thread has just begun can
    outlive an owner destroyed elsewhere. Here the posted message owns the callback and the lock it runs
    under: detach() waits for a callback that is running, and every delivery after it does nothing.
*/
class DetachableUpdater
{
public:
    explicit DetachableUpdater (std::function<void()> callback);

    /** Detaches. */
    ~DetachableUpdater();

    /** Any thread, the audio thread included: posts the update unless one is pending. The message is
        made once, so posting it allocates nothing of ours, as with juce::AsyncUpdater. */
    void trigger() noexcept;

    /** Message thread: runs a pending update now instead of later. */
    void handleNowIfNeeded();

    /** Waits for a callback that is running on another thread, then makes sure none runs again. A callback
        running on this thread (which has asked for its own end) is not waited for. */
    void detach();

private:
    class Message;
    juce::ReferenceCountedObjectPtr<Message> message;

    JUCE_DECLARE_NON_COPYABLE (DetachableUpdater)
};
