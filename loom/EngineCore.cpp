/*
 * Runs the engine core: events wait in scheduledEvents until processEventsUntil moves the due ones
 * into dispatchList and dispatches them one at a time. While an event is dispatched,
 * dispatchContext points at a stack DispatchContext, and scheduleEvent, flushClocks,
 * applyOneSampleRule, sendDataRefUpdated and notifyParameterValueChanged read it to decide what
 * they do. Outgoing traffic is copied to every entry of activeInterfaces. Each process call feeds
 * host MIDI and the interfaces' queues into scheduledEvents, dispatches up to the block's end,
 * renders the patcher, serves the interfaces and only then advances currentTime.
 */
#include "EngineCore.h"

#include "EventHandler.h"
#include "NullPatcher.h"
#include "ParameterEventInterfaceImpl.h"
#include "ParameterInterfaceSync.h"
#include "ParameterInterfaceTrigger.h"
#include "PatcherChangedListener.h"
#include "PatcherState.h"
#include "PatcherStateDummy.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Loom
{

namespace
{
    // Reserved in the constructor so the lists have room for this many entries before they must
    // grow.
    constexpr std::size_t reservedEvents = 256;
    constexpr std::size_t reservedFlushedEvents = 32;

    // Program change, channel pressure and the two-byte system messages take 2 bytes;
    // real-time messages and tune request 1; everything else 3.
    Index midiMessageLength (std::int32_t status) noexcept
    {
        // Example: 0xC5 (program change) and 0xD3 (channel pressure) both give 0xC0 after the
        // mask, so 2 bytes.
        if ((status & 0xE0) == 0xC0 || status == 0xF1 || status == 0xF3)
            return 2;
        // Clearing the low three bits folds 0xF8 to 0xFF onto 0xF8, so every real-time status
        // gives 1; 0xF0 falls through to 3.
        if ((status & ~0x07) == 0xF8 || status == 0xF6)
            return 1;
        return 3;
    }

    std::uint8_t lowByte (std::int32_t value) noexcept
    {
        // Example: 300 gives 44 and -1 gives 255.
        return static_cast<std::uint8_t> (value & 0xFF);
    }

    // The low byte of the number truncated toward zero, defined for every double.
    std::uint8_t lowByteOfNumber (double value) noexcept
    {
        // Example: -1.5 truncates to -1, fmod gives -1, adding 256 gives 255; 300.7 gives 44. NaN
        // and infinities give 0.
        const auto whole = std::trunc (value);
        if (! std::isfinite (whole))
            return 0;
        auto remainder = std::fmod (whole, 256.0);
        if (remainder < 0.0)
            remainder += 256.0;
        return static_cast<std::uint8_t> (remainder);
    }

    bool isPositiveRate (SampleRate rate) noexcept
    {
        // Written as a comparison so NaN fails it; zero, negatives and infinity are rejected too.
        return rate > 0.0 && std::isfinite (rate);
    }

    // Takes every event of list from position first on that matches out of it, in order, and
    // hands it to removed; the others keep their order.
    template <typename Predicate, typename Consumer>
    void removeMatching (EventList<EventVariant>& list, std::size_t first, Predicate&& matches, Consumer&& removed)
    {
        // write trails read, so the kept events close up in place. Example with first 0: [A, b, C,
        // d] where lowercase matches hands b then d to removed and leaves [A, C]. Events before
        // first are never looked at.
        auto write = first;
        for (auto read = first; read < list.size(); ++read)
        {
            if (matches (list[read]))
            {
                removed (std::move (list[read]));
            }
            else
            {
                if (write != read)
                    list[write] = std::move (list[read]);
                ++write;
            }
        }

        // Only the stale tail left behind by the compaction is erased.
        if (write < list.size())
            list.erase (write, list.size());
    }

    // Clears the patcher-process flag and the MIDI output list however a block ends.
    struct BlockScope
    {
        // References to the engine's own members, so the destructor resets the real flag and
        // pointer even if the patcher throws.
        bool& inPatcherProcess;
        EventList<MidiEvent>*& outgoingMidi;

        ~BlockScope()
        {
            inPatcherProcess = false;
            outgoingMidi = nullptr;
        }
    };
}

// The patcher is never empty: a NullPatcher stands in until setPatcher installs another.
EngineCore::EngineCore()
    : patcher (new NullPatcher())
{
    dispatchList.reserve (reservedEvents);
    scheduledEvents.reserve (reservedEvents);
    // During construction this virtual call resolves to EngineCore's own version, so it reserves 4
    // even when a subclass overrides it.
    activeInterfaces.reserve (static_cast<std::size_t> (InitialActiveParameterInterfaces()));
    flushedEvents.reserve (reservedFlushedEvents);
}

EngineCore::~EngineCore() = default;

//==============================================================================
// Scheduling

void EngineCore::scheduleEvent (EventVariant event)
{
    // Outside a dispatch there is no window to join; the event waits for the next
    // processEventsUntil.
    if (dispatchContext == nullptr)
    {
        scheduledEvents.addEvent (std::move (event));
        return;
    }

    const auto& context = *dispatchContext;

    // Never earlier than the event being dispatched (nor NaN): in front of it, that event would
    // be dispatched a second time. A dispatched event without a usable time sets no floor.
    const auto dispatchedTime = eventTime (*context.event);
    // Example: while an event at 10 ms is dispatched, a new event at 8 ms or at NaN is moved to 10
    // ms. Events without a time keep it.
    if (! std::isnan (dispatchedTime) && hasEventTime (event) && ! (eventTime (event) >= dispatchedTime))
        setEventTime (event, dispatchedTime);

    if (auto* clock = std::get_if<ClockEvent> (&event))
        applyOneSampleRule (*clock, context);

    // Inserted after the current position so the running loop reaches it in this pass; later
    // events wait for a later window.
    if (eventTime (event) <= context.endTime)
        dispatchList.addEventFrom (std::move (event), context.position + 1);
    else
        scheduledEvents.addEvent (std::move (event));
}

// A clock cannot fire twice within one sample: a re-armed clock lands one sample after its
// latest firing, so a zero delay advances by a sample instead of looping inside the block.
void EngineCore::applyOneSampleRule (ClockEvent& clock, const DispatchContext& context) const
{
    const auto time = clock.time;
    // Only a clock landing less than one sample after the dispatched event can collide with a
    // firing in this sample.
    if (! (time - eventTime (*context.event) < msPerSample))
        return;

    // Visits context.position down to 0; the current event has been moved out of its slot, so the
    // copy in the context is used for that position.
    for (auto position = context.position + 1; position-- > 0;)
    {
        const auto& candidate = position == context.position ? *context.event : dispatchList[position];
        const auto candidateTime = eventTime (candidate);

        // Stops at the first event further back than one sample, or at one without a usable time.
        if (! (time - candidateTime <= msPerSample))
            return;

        if (const auto* earlier = std::get_if<ClockEvent> (&candidate))
        {
            if (earlier->eventTarget == clock.eventTarget && earlier->clockIndex == clock.clockIndex)
            {
                // Example at 44.1 kHz: a clock fired at 5 ms re-arms with zero delay at 5 ms and
                // is moved to about 5.0227 ms.
                clock.time = candidateTime + msPerSample;
                return;
            }
        }
    }
}

void EngineCore::scheduleClockEvent (EventTarget* target, ClockIndex clockIndex, MillisecondTime time)
{
    // scheduleCallback gets the requested time, not a time scheduleEvent may have raised.
    scheduleEvent (ClockEvent { clockIndex, time, 0.0, false, target });
    if (scheduleCallback)
        scheduleCallback (time);
}

void EngineCore::scheduleClockEventWithValue (EventTarget* target, ClockIndex clockIndex, MillisecondTime time, ParameterValue value)
{
    scheduleEvent (ClockEvent { clockIndex, time, value, true, target });
    if (scheduleCallback)
        scheduleCallback (time);
}

void EngineCore::flushClockEvents (EventTarget* target, ClockIndex clockIndex, bool execute)
{
    flushClocks (target, clockIndex, nullptr, execute);
}

void EngineCore::flushClockEventsWithValue (EventTarget* target, ClockIndex clockIndex, ParameterValue value, bool execute)
{
    flushClocks (target, clockIndex, &value, execute);
}

// With a null value every clock of that target and index matches; otherwise the values must
// compare equal, so a NaN value never matches.
void EngineCore::flushClocks (EventTarget* target, ClockIndex clockIndex, const ParameterValue* value, bool execute)
{
    const auto sender = makeSender();

    const auto matches = [target, clockIndex, value] (const EventVariant& event)
    {
        const auto* clock = std::get_if<ClockEvent> (&event);
        return clock != nullptr && clock->eventTarget == target && clock->clockIndex == clockIndex
            && (value == nullptr || clock->value == *value);
    };

    // Matches are taken out before any is sent, so what the sent ones schedule is not flushed
    // by this call; a nested flush stacks its own matches above ours.
    const auto flushFrom = [&] (EventList<EventVariant>& list, std::size_t first)
    {
        // Drops this call's matches however it ends.
        struct Truncate
        {
            std::vector<EventVariant>& events;
            std::size_t size;
            ~Truncate() { events.erase (events.begin() + static_cast<std::ptrdiff_t> (size), events.end()); }
        };

        // Records where this call's matches begin; the destructor erases back to that size even if
        // a sent event throws.
        const Truncate truncate { flushedEvents, flushedEvents.size() };
        removeMatching (list, first, matches, [this] (EventVariant&& event) { flushedEvents.push_back (std::move (event)); });
        const auto end = flushedEvents.size();

        if (execute)
        {
            for (auto i = truncate.size; i < end; ++i)
            {
                // Moved into a local before sending: a nested flush may push onto flushedEvents
                // and reallocate it, invalidating references into it.
                const auto event = std::move (flushedEvents[i]);
                sender.sendEvent (event);
            }
        }
    };

    // Only events after the current one are searched; those already dispatched are not touched.
    if (dispatchContext != nullptr)
        flushFrom (dispatchList, dispatchContext->position + 1);

    flushFrom (scheduledEvents, 0);
}

void EngineCore::scheduleParameterChange (ParameterIndex index, ParameterValue value, MillisecondTime offset)
{
    // The offset counts from the current time; the nulls leave the event without a source or
    // target.
    scheduleEvent (ParameterEvent { index, getCurrentTime() + offset, value, nullptr, nullptr });
}

void EngineCore::scheduleParameterBang (ParameterIndex index, MillisecondTime offset)
{
    scheduleEvent (ParameterBangEvent { index, getCurrentTime() + offset, nullptr });
}

// The core has nothing to redirect; Engine supplies the real behaviour.
void EngineCore::updatePatcherEventTarget (const EventTarget*, PatcherEventTarget*) {}

void EngineCore::rescheduleEventTarget (const EventTarget*) {}

MillisecondTime EngineCore::getCurrentTime()
{
    return currentTime;
}

void EngineCore::setScheduleCallback (ScheduleCallback callback)
{
    scheduleCallback = std::move (callback);
}

//==============================================================================
// Dispatch

PatcherEventSender EngineCore::makeSender()
{
    // Built on each call, so it always refers to the patcher installed now.
    return PatcherEventSender (patcher.get(), patcher.get(), getCurrentTime());
}

void EngineCore::processEventsUntil (MillisecondTime endTime)
{
    // A nested call would restart the same list; the running pass already reaches newly due
    // events.
    if (dispatchContext != nullptr)
        return;

    // A NaN end time compares as not later.
    const auto windowEnd = std::max (currentTime, endTime);

    // Moves only the leading events upperBound reports as due; the rest stay scheduled.
    const auto due = scheduledEvents.upperBound (windowEnd);
    for (std::size_t i = 0; i < due; ++i)
        dispatchList.addEvent (std::move (scheduledEvents[i]));
    scheduledEvents.erase (0, due);

    const auto sender = makeSender();
    std::size_t position = 0;

    try
    {
        // The size is read again after every event: dispatching may add events.
        for (; position < dispatchList.size(); ++position)
        {
            // Moved out because scheduleEvent may insert into dispatchList during dispatch, which
            // could move its elements; the context keeps pointing at this local copy.
            const auto event = std::move (dispatchList[position]);
            DispatchContext context { this, windowEnd, position, &event };
            dispatchContext = &context;
            dispatchEvent (event, sender);
            dispatchContext = nullptr;
        }
    }
    catch (...)
    {
        // The failing event is dropped; the ones after it wait for the next dispatch.
        dispatchContext = nullptr;
        // Events dispatched before the failure are gone; only those after it are kept, back in
        // scheduledEvents.
        for (auto i = position + 1; i < dispatchList.size(); ++i)
            scheduledEvents.addEvent (std::move (dispatchList[i]));
        dispatchList.clear();
        throw;
    }

    dispatchList.clear();
}

void EngineCore::dispatchEvent (const EventVariant& event, const PatcherEventSender& sender)
{
    if (const auto* preset = std::get_if<PresetEvent> (&event))
    {
        // The engine handles preset events itself; the patcher never receives them.
        handlePresetEvent (*preset);
    }
    else if (const auto* startup = std::get_if<StartupEvent> (&event))
    {
        sendOutgoingEvent (event);
        // Begin sets settingPreset and anything else clears it, so patcher initialisation is
        // treated like a preset load: presetTouched stays silent and parameter changes go out as
        // plain events.
        settingPreset = startup->type == StartupEvent::Begin;
    }
    else
    {
        sender.sendEvent (event);
    }
}

//==============================================================================
// Presets

void EngineCore::handlePresetEvent (const PresetEvent& event)
{
    switch (event.type)
    {
        case PresetEvent::Set:
        {
            // A local copy of the shared pointer keeps the preset alive until applyPreset returns.
            const auto share = event.preset;
            applyPreset (event.time, share.get());
            break;
        }

        case PresetEvent::Get:
        {
            auto state = std::make_shared<PatcherState>();
            patcher->getPreset (*state);
            // An event without a callback raises std::bad_function_call.
            auto callback = event.callback;
            callback (state);
            break;
        }

        default:
            break;
    }
}

void EngineCore::applyPreset (MillisecondTime time, PatcherState* preset)
{
    if (preset == nullptr)
        return;

    struct PresetScope
    {
        bool& flag;
        // Clears settingPreset even if setPreset throws, so SettingBegin without SettingEnd never
        // leaves the flag stuck.
        ~PresetScope() { flag = false; }
    };

    // While set, presetTouched sends nothing and notifyParameterValueChanged pushes plain
    // parameter events.
    settingPreset = true;
    const PresetScope scope { settingPreset };

    sendOutgoingEvent (PresetEvent { time, PresetEvent::SettingBegin });
    patcher->setPreset (time, *preset);
    sendOutgoingEvent (PresetEvent { time, PresetEvent::SettingEnd });
}

void EngineCore::setPresetSync (UniquePtr<PatcherState> preset)
{
    // Applied at the current time; a null preset does nothing, and the state is freed when this
    // returns.
    applyPreset (currentTime, preset.get());
}

std::shared_ptr<PatcherState> EngineCore::getPresetSync()
{
    auto state = std::make_shared<PatcherState>();
    patcher->getPreset (*state);
    return state;
}

void EngineCore::presetTouched()
{
    if (! settingPreset)
        sendOutgoingEvent (PresetEvent { currentTime, PresetEvent::Touched });
}

//==============================================================================
// Outgoing traffic

void EngineCore::sendOutgoingEvent (const EventVariant& event)
{
    // By index: an interface may remove itself while it is being served.
    for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
        activeInterfaces[i]->pushOutgoingEvent (event);
}

void EngineCore::sendNumMessage (MessageTag tag, ObjectId objectId, double payload, MillisecondTime time)
{
    // Addressed to the patcher's receiving target, which is null right after setPatcher.
    sendOutgoingEvent (MessageEvent { tag, objectId, time, MessageEvent::Number, payload, {}, patcher->receivingTarget });
}

void EngineCore::sendListMessage (MessageTag tag, ObjectId objectId, const listbase<double>& payload, MillisecondTime time)
{
    // Every interface gets a list of its own.
    for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
    {
        auto list = std::make_shared<listbase<double>> (payload);
        activeInterfaces[i]->pushOutgoingEvent (MessageEvent { tag, objectId, time, MessageEvent::List, 0.0,
                                                               std::move (list), patcher->receivingTarget });
    }
}

void EngineCore::sendBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time)
{
    sendOutgoingEvent (MessageEvent { tag, objectId, time, MessageEvent::Bang, 0.0, {}, patcher->receivingTarget });
}

void EngineCore::sendTempoEvent (double tempo)
{
    // Stamped with the engine's current time, not with the time of an event being dispatched.
    sendOutgoingEvent (TempoEvent { currentTime, tempo });
}

void EngineCore::sendTransportEvent (TransportState state)
{
    sendOutgoingEvent (TransportEvent { currentTime, state });
}

void EngineCore::sendBeatTimeEvent (double beatTime)
{
    sendOutgoingEvent (BeatTimeEvent { currentTime, beatTime });
}

void EngineCore::sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator)
{
    sendOutgoingEvent (TimeSignatureEvent { currentTime, numerator, denominator });
}

void EngineCore::sendMidiEvent (MidiPort port, std::int32_t status, std::int32_t data1, std::int32_t data2, MillisecondTime time)
{
    MidiEvent event;
    // Never earlier than the current time: asked for 95 ms at 100 ms, the event goes out at 100
    // ms. All three bytes are stored; length decides how many count.
    event.time = std::max (currentTime, time);
    event.port = port;
    event.length = midiMessageLength (status);
    event.data[0] = lowByte (status);
    event.data[1] = lowByte (data1);
    event.data[2] = lowByte (data2);
    emitMidi (event);
}

void EngineCore::sendMidiEventList (MidiPort port, const listbase<double>& bytes, MillisecondTime time)
{
    const auto eventTimeToUse = std::max (currentTime, time);
    const auto count = bytes.size();

    // Three numbers to a message, no status parsing; a remainder makes a shorter last one.
    for (Index first = 0; first < count; first += 3)
    {
        MidiEvent event;
        event.time = eventTimeToUse;
        event.port = port;
        // Example: 7 numbers give messages of 3, 3 and 1 bytes.
        event.length = std::min<Index> (3, count - first);
        for (Index i = 0; i < event.length; ++i)
            event.data[i] = lowByteOfNumber (bytes[first + i]);
        emitMidi (event);
    }
}

void EngineCore::emitMidi (const MidiEvent& event)
{
    // outgoingMidi is set only while process runs, so outside a block MIDI reaches the interfaces
    // alone.
    if (outgoingMidi != nullptr)
        outgoingMidi->addEvent (event);

    sendOutgoingEvent (event);
}

MillisecondTime EngineCore::patcherMsPerSample() const
{
    const auto rate = patcher->getSampleRate();
    // Example: 48 kHz gives about 0.02083 ms per sample.
    return isPositiveRate (rate) ? 1000.0 / rate : msPerSample;
}

void EngineCore::sendOutlet (EngineLink* sender, Index index, ParameterValue value, SampleOffset sampleOffset)
{
    if (sender == nullptr)
        return;

    if (inPatcherProcess)
    {
        // Arrives one block later at the same offset.
        const auto delay = (static_cast<double> (sampleOffset) + static_cast<double> (patcher->getMaxBlockSize())) * patcherMsPerSample();
        scheduleEvent (OutletEvent { currentTime + delay, sender, index, value, sender->receivingTarget });
    }
    else if (sender->receivingTarget != nullptr)
    {
        // Outside rendering the value is delivered at once; with no receiving target it is
        // dropped.
        sender->receivingTarget->processOutletAtCurrentTime (sender, index, value);
    }
}

void EngineCore::sendDataRefUpdated (DataRefIndex index)
{
    // Inside a dispatch the view updates straight away at the dispatched event's time; otherwise a
    // DataRefEvent queues the update at the current time.
    if (dispatchContext != nullptr)
        patcher->processDataViewUpdate (index, eventTime (*dispatchContext->event));
    else
        scheduleEvent (DataRefEvent { index, currentTime, DataRefEvent::Updated, patcher->receivingTarget });
}

void EngineCore::notifyParameterValueChanged (ParameterIndex index, ParameterValue value, bool ignoreValue)
{
    ParameterEvent cause; // blank unless a parameter event caused the change

    // With ignoreValue, or when the dispatched event is not a parameter event, the cause stays
    // blank.
    if (dispatchContext != nullptr && ! ignoreValue)
        if (const auto* dispatched = std::get_if<ParameterEvent> (dispatchContext->event))
            cause = *dispatched;

    for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
    {
        auto* parameterInterface = activeInterfaces[i];

        if (settingPreset)
            parameterInterface->pushOutgoingEvent (ParameterEvent { index, currentTime, value, cause.source, nullptr });
        else
            parameterInterface->notifyParameterValueChanged (cause, index, value);
    }
}

//==============================================================================
// The engine as a parameter interface

PatcherInterface& EngineCore::getPatcher()
{
    return *patcher;
}

ParameterIndex EngineCore::getNumParameters() const { return patcher->getNumParameters(); }
const char* EngineCore::getParameterName (ParameterIndex index) const { return patcher->getParameterName (index); }
const char* EngineCore::getParameterId (ParameterIndex index) const { return patcher->getParameterId (index); }
void EngineCore::getParameterInfo (ParameterIndex index, ParameterInfo* info) const { patcher->getParameterInfo (index, info); }
ParameterValue EngineCore::getParameterValue (ParameterIndex index) { return patcher->getParameterValue (index); }
void EngineCore::setParameterValue (ParameterIndex, ParameterValue, MillisecondTime) {}

ParameterValue EngineCore::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return patcher->convertToNormalizedParameterValue (index, value);
}

ParameterValue EngineCore::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return patcher->convertFromNormalizedParameterValue (index, normalizedValue);
}

ParameterValue EngineCore::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return patcher->constrainParameterValue (index, value);
}

std::int64_t EngineCore::getProbingChannels (std::uint32_t outputIndex) const
{
    return patcher->getProbingChannels (outputIndex);
}

ParameterIndex EngineCore::getParameterIndexForId (const char* id) const
{
    // A null identifier would make an invalid string_view, so it is answered before the lookup.
    if (id == nullptr)
        return ParameterEvent::noIndex;

    // The map's transparent comparator lets a string_view look up without building a std::string.
    const auto found = parameterIdMap.find (std::string_view (id));
    return found != parameterIdMap.end() ? found->second : ParameterEvent::noIndex;
}

//==============================================================================
// Interfaces and patcher

Index EngineCore::InitialActiveParameterInterfaces()
{
    return 4;
}

// Every type other than Trigger, asynchronous ones included, gets a Sync interface here.
UniquePtr<ParameterEventInterface> EngineCore::createParameterInterface (ParameterEventInterface::Type type, EventHandler* handler)
{
    if (type == ParameterEventInterface::Trigger)
        return UniquePtr<ParameterEventInterface> (new ParameterInterfaceTrigger (*this, handler));

    return UniquePtr<ParameterEventInterface> (new ParameterInterfaceSync (*this, handler));
}

void EngineCore::addActiveInterface (ParameterEventInterfaceImpl* parameterInterface)
{
    // No duplicate check; removeActiveInterface removes every copy.
    activeInterfaces.push_back (parameterInterface);
}

void EngineCore::removeActiveInterface (ParameterEventInterfaceImpl* parameterInterface)
{
    std::erase (activeInterfaces, parameterInterface);
}

// After a patcher change each interface rereads the parameter count and values.
void EngineCore::refreshActiveInterfaces()
{
    for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
        activeInterfaces[i]->refreshParameterCountAndValues();
}

void EngineCore::rebuildParameterIdMap()
{
    parameterIdMap.clear();

    // The count is asked again after every entry; a repeated identifier keeps its first index.
    for (ParameterIndex index = 0; index < patcher->getNumParameters(); ++index)
        if (const auto* id = patcher->getParameterId (index))
            parameterIdMap.emplace (id, index);
}

bool EngineCore::setPatcher (UniquePtr<PatcherInterface> newPatcher)
{
    if (newPatcher == nullptr)
        newPatcher.reset (new NullPatcher());

    // Events aimed at objects of the old patcher go with it.
    removeMatching (scheduledEvents, 0,
                    [] (const EventVariant& event) { return getEventTarget (event) != nullptr; },
                    [] (EventVariant&&) {});

    if (newPatcher.get() != patcher.get())
        patcher = std::move (newPatcher);
    else
        newPatcher.release(); // the same patcher again: it stays, owned once

    // Linked before initialize so the patcher's calls during initialisation reach this engine.
    patcher->linkedEngine = this;
    patcher->receivingTarget = nullptr;

    // Begin is scheduled before initialize and End after it; dispatching them later sets and then
    // clears settingPreset.
    scheduleEvent (StartupEvent { currentTime, StartupEvent::Begin });
    PatcherStateDummy emptyState;
    // Initialised from an empty state: this path carries no state over from the old patcher.
    patcher->initialize (emptyState);
    scheduleEvent (StartupEvent { currentTime, StartupEvent::End });

    // Rebuilt after initialize, when the new patcher reports its parameters.
    rebuildParameterIdMap();
    refreshActiveInterfaces();

    if (patcherChangedListener != nullptr)
        patcherChangedListener->patcherChanged();

    return true;
}

bool EngineCore::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    // A rate that is not positive and finite keeps the old ms per sample, but the patcher still
    // receives it unchanged.
    if (isPositiveRate (sampleRate))
        msPerSample = 1000.0 / sampleRate;

    patcher->prepareToProcess (sampleRate, maxBlockSize, force);
    return true;
}

//==============================================================================
// Block

void EngineCore::process (const SampleValue* const* inputs, Index numInputs,
                          SampleValue* const* outputs, Index numOutputs, Index frames,
                          const EventList<MidiEvent>* midiInput, EventList<MidiEvent>* midiOutput)
{
    const auto clearOutputs = [outputs, frames] (Index first, Index last)
    {
        // A null output array or zero frames leaves nothing to clear.
        if (outputs == nullptr || frames == 0)
            return;
        for (auto channel = first; channel < last; ++channel)
            if (outputs[channel] != nullptr)
                std::fill_n (outputs[channel], frames, 0.0);
    };

    // Example: 512 frames at 48 kHz from 0 ms gives a block end of about 10.667 ms.
    const auto blockEnd = currentTime + static_cast<double> (frames) * patcherMsPerSample();

    // A fixed-size patcher cannot render a block of another size: outputs are silenced and nothing
    // is dispatched, but the clock still advances so scheduled events fall due on time.
    if (frames != patcher->getMaxBlockSize() && patcher->hasFixedVectorSize())
    {
        clearOutputs (0, numOutputs);
        outgoingMidi = nullptr;
        currentTime = blockEnd;
        return;
    }

    {
        // However the block ends, the scope clears the render flag and the MIDI output pointer;
        // currentTime advances only if the block completes.
        const BlockScope scope { inPatcherProcess, outgoingMidi };

        beginProcessDataRefs();

        if (midiInput != nullptr)
            for (const auto& event : *midiInput)
                scheduledEvents.addEvent (event);

        // Set before dispatch so MIDI the patcher sends while events are dispatched or while it
        // renders reaches the host's list.
        outgoingMidi = midiOutput;

        for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
            activeInterfaces[i]->drainIncomingQueueToEventList (scheduledEvents, currentTime);

        // Every event due by the block's end is dispatched before the patcher renders.
        processEventsUntil (blockEnd);

        // Makes sendOutlet delay outlet values by one block while the patcher renders.
        inPatcherProcess = true;
        // Example: with 8 host outputs and a patcher using 2, the patcher gets 2 and clearOutputs
        // zeroes channels 2 to 7.
        const auto usedInputs = std::min (numInputs, patcher->getNumInputChannels() + patcher->getNumSignalInParameters());
        const auto patcherOutputs = patcher->getNumOutputChannels() + patcher->getNumSignalOutParameters();
        const auto usedOutputs = std::min (numOutputs, patcherOutputs);
        patcher->process (inputs, usedInputs, outputs, usedOutputs, frames);
        clearOutputs (patcherOutputs, numOutputs);
        inPatcherProcess = false;

        for (std::size_t i = 0; i < activeInterfaces.size(); ++i)
        {
            // Dirty parameters are pushed stamped with the block's start time, before the clock
            // advances.
            activeInterfaces[i]->pushDirtyParameters (currentTime);
            activeInterfaces[i]->notifyOutgoingEvents();
        }

        endProcessDataRefs();
    }

    // Advanced only after a block that did not throw, so a failing block does not move the clock.
    currentTime = blockEnd;
}

} // namespace Loom
