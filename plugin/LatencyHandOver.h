#pragma once

#include <atomic>

// Carries the latest prepared latency to the host from whichever thread prepared it. Hosts prepare on threads
// of their own while the message thread re-prepares after an oversampling change, and telling the host may
// call straight back into the plug-in, so no lock is held while it is told: one thread at a time tells it,
// and a thread that finds another at it leaves its value to that one, which looks again once it is done.
//
// Every operation is sequentially consistent on purpose. The teller's "done" store is followed by a load of
// the value, and another thread's value store is followed by a load of the flag: with weaker orders either
// load may see the old value (a store may wait in its core's buffer past a later load), so both threads
// leave and the host keeps a stale latency.
class LatencyHandOver
{
public:
    // A thread has prepared this latency; report() tells the host.
    void prepared (int latency) noexcept { latest = latency; }

    int lastPrepared() const noexcept { return latest; }

    // Calls tell (int latency) until the host was last told the latest prepared latency, unless another
    // thread is telling it now (that one then tells it).
    template <typename Tell>
    void report (Tell&& tell)
    {
        while (! reporting.exchange (true))
        {
            const int latency = latest;
            tell (latency);
            reporting = false;

            if (latest == latency)
                return;
        }
    }

private:
    std::atomic<int> latest { 0 };
    std::atomic<bool> reporting { false };
};
