#pragma once

#include "RecordingPatcher.h"

#include <loom/EngineCore.h>

#include <gtest/gtest.h>

#include <memory>

namespace LoomTest
{

// Exposes the engine's lists and flags to the tests.
class TestEngine : public Loom::EngineCore
{
public:
    using EngineCore::dispatchList;
    using EngineCore::inPatcherProcess;
    using EngineCore::scheduledEvents;
    using EngineCore::settingPreset;
};

// An engine with a recording patcher, prepared at 44100 Hz with blocks of 64, start-up done.
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override { install (44100.0, 64); }

    RecordingPatcher& install (Loom::SampleRate rate, Loom::Index blockSize)
    {
        auto owned = std::make_unique<RecordingPatcher>();
        patcher = owned.get();
        engine.setPatcher (std::move (owned));
        engine.prepareToProcess (rate, blockSize, false);
        engine.processEventsUntil (0.0);
        patcher->calls.clear();
        return *patcher;
    }

    // Parameter events whose index tags them, so the order of dispatch can be read back.
    void scheduleTagged (Loom::ParameterIndex tag, Loom::MillisecondTime time)
    {
        engine.scheduleEvent (Loom::ParameterBangEvent { tag, time, nullptr });
    }

    std::vector<double> scheduledTimes() const
    {
        std::vector<double> times;
        for (const auto& event : engine.scheduledEvents)
            times.push_back (Loom::eventTime (event));
        return times;
    }

    TestEngine engine;
    RecordingPatcher* patcher = nullptr;
};

} // namespace LoomTest
