#pragma once

#include <juce_events/juce_events.h>

// Running the message loop in tests that wait for windows, timers and the window system.
namespace test
{
inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Polls until the condition holds or the time is up; a loaded machine takes its time.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 3000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        runFor (10);
    }
    return true;
}
} // namespace test
