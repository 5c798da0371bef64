/*
 * Collects helpers for engine tests: TestEngine exposes Engine's protected lists and flags,
 * StatefulPatcher carries state from one patcher to its replacement, LoggingInterface records each
 * engine callback, post hands an interface to the engine, and Buffers gives prefilled audio
 * channels. Every LoggingInterface writes into a vector the test owns, so several interfaces can
 * share one log. The order of entries in that log then shows the order in which the engine made
 * its calls. post passes the interface by address inside a ServiceNotification, so the engine acts
 * on the test's own object.
 */
#pragma once

#include "RecordingPatcher.h"

#include <loom/Engine.h>
#include <loom/ParameterEventInterfaceImpl.h>
#include <loom/PatcherStateInterface.h>
#include <loom/ServiceNotification.h>

#include <string>
#include <vector>

namespace LoomTest
{

// Exposes the engine's lists and flags to the tests.
class TestEngine : public Loom::Engine
{
public:
    using Engine::activeInterfaces;
    using Engine::allInterfaces;
    using Engine::currentTime;
    using Engine::dispatchList;
    using Engine::inProcess;
    using Engine::msPerSample;
    using Engine::patcherChanging;
    using Engine::scheduledEvents;
};

// A patcher that carries its first parameter value and a generation count across replacements,
// and can schedule events while it initialises.
class StatefulPatcher : public RecordingPatcher
{
public:
    using RecordingPatcher::RecordingPatcher;

    // Stores 0.0 when there are no values, so the "value" key is always present for the next
    // patcher's initialize.
    void getState (Loom::PatcherStateInterface& state) override
    {
        state.add ("value", values.empty() ? 0.0 : values[0]);
        state.add ("generation", generation);
    }

    using RecordingPatcher::initialize;
    // Each restore adds one to the stored generation, so a patcher restored from one that was
    // itself restored from a fresh patcher reaches 2. The value is copied only into an existing
    // first slot. The using-declaration above keeps the parameterless overload visible, because
    // otherwise this override would hide it and the call below would not resolve.
    void initialize (Loom::PatcherStateInterface& state) override
    {
        if (state.containsValue ("value") && ! values.empty())
            values[0] = state.getDouble ("value");
        if (state.containsValue ("generation"))
            generation = state.getInt ("generation") + 1;
        initialize();
    }

    // Stays 0 for a patcher that never received a state holding "generation".
    std::int64_t generation = 0;
};

// A parameter interface that writes every engine call into a shared log, so the order of the
// steps of a block can be read back.
class LoggingInterface : public Loom::ParameterEventInterfaceImpl
{
public:
    // The log is held by reference, so the vector must outlive this interface.
    explicit LoggingInterface (std::vector<std::string>& logToUse) : log (logToUse) {}

    // With no parameters, the lookups answer zero or empty and the conversions return their input
    // unchanged.
    Loom::ParameterIndex getNumParameters() const override { return 0; }
    const char* getParameterName (Loom::ParameterIndex) const override { return ""; }
    const char* getParameterId (Loom::ParameterIndex) const override { return ""; }
    void getParameterInfo (Loom::ParameterIndex, Loom::ParameterInfo*) const override {}
    Loom::ParameterValue getParameterValue (Loom::ParameterIndex) override { return 0.0; }
    void setParameterValue (Loom::ParameterIndex, Loom::ParameterValue, Loom::MillisecondTime) override {}
    Loom::ParameterValue convertToNormalizedParameterValue (Loom::ParameterIndex, Loom::ParameterValue v) const override { return v; }
    Loom::ParameterValue convertFromNormalizedParameterValue (Loom::ParameterIndex, Loom::ParameterValue v) const override { return v; }
    Loom::ParameterValue constrainParameterValue (Loom::ParameterIndex, Loom::ParameterValue v) const override { return v; }
    void scheduleEvent (Loom::EventVariant) override {}
    void drainEvents() override {}

    // Each logging callback appends one fixed word, so a test compares the log against a word
    // sequence.
    void refreshParameterCountAndValues() override { log.push_back ("refresh"); }

    void notifyParameterValueChanged (Loom::ParameterEvent, Loom::ParameterIndex, Loom::ParameterValue) override
    {
        log.push_back ("changed");
    }

    // Hands over whatever the test queued for the next drain.
    void drainIncomingQueueToEventList (Loom::EventList<Loom::EventVariant>& list, Loom::MillisecondTime) override
    {
        // Clearing after the move delivers each queued event once, and a second drain before new
        // events are queued adds nothing.
        log.push_back ("drain");
        for (auto& event : incoming)
            list.addEvent (std::move (event));
        incoming.clear();
    }

    void pushDirtyParameters (Loom::MillisecondTime time) override
    {
        log.push_back ("push");
        // pushTimes gains one entry per "push" in the log, in the same order, holding the time the
        // engine passed.
        pushTimes.push_back (time);
    }

    // Outgoing events are kept but not logged; only notifyOutgoingEvents is, so the log shows when
    // the engine flushes them.
    void pushOutgoingEvent (Loom::EventVariant event) override { outgoing.push_back (std::move (event)); }
    void notifyOutgoingEvents() override { log.push_back ("notify"); }
    // active starts true, and deactivate is the only thing that changes it; nothing sets it back.
    bool isActive() override { return active; }
    void deactivate() override { active = false; }
    void notifyParameterInterfaceDeleted() override {}

    std::vector<std::string>& log;
    std::vector<Loom::EventVariant> incoming;
    std::vector<Loom::EventVariant> outgoing;
    std::vector<Loom::MillisecondTime> pushTimes;
    bool active = true;
};

inline void post (Loom::Engine& engine, std::int32_t type, Loom::ParameterEventInterfaceImpl& parameterInterface)
{
    engine.postServiceNotification (Loom::ServiceNotification { type, &parameterInterface });
}

// Two channels of frames samples each, filled with a marker value.
struct Buffers
{
    // The fill value marks samples that were never written. pointers are taken after data has its
    // final size, so resizing data or a channel later would leave them dangling.
    Buffers (std::size_t channels, std::size_t frames, double fill = -7.0)
        : data (channels, std::vector<double> (frames, fill))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    std::vector<std::vector<double>> data;
    std::vector<double*> pointers;
};

} // namespace LoomTest
