#include "plugin/DetachableUpdater.h"

#include <atomic>

// Lives as long as the message queue or the updater holds it, so a delivery never reaches freed memory.
class DetachableUpdater::Message final : public juce::CallbackMessage
{
public:
    explicit Message (std::function<void()> f) : callback (std::move (f)) {}

    void messageCallback() override
    {
        if (pending.exchange (false))
            deliver();
    }

    void deliver()
    {
        const juce::ScopedLock sl (lock);
        if (attached)
            callback();
    }

    std::atomic<bool> pending { false };
    juce::CriticalSection lock; // held while the callback runs
    bool attached = true;       // guarded by the lock
    const std::function<void()> callback;
};

DetachableUpdater::DetachableUpdater (std::function<void()> callback)
    : message (new Message (std::move (callback)))
{
}

DetachableUpdater::~DetachableUpdater()
{
    detach();
}

void DetachableUpdater::trigger() noexcept
{
    if (! message->pending.exchange (true))
        if (! message->post())
            message->pending = false; // no message loop: nothing would ever deliver it
}

void DetachableUpdater::handleNowIfNeeded()
{
    if (message->pending.exchange (false))
        message->deliver();
}

void DetachableUpdater::detach()
{
    message->pending = false;
    const juce::ScopedLock sl (message->lock);
    message->attached = false;
}
