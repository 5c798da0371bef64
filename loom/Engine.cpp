/*
 * Runs a patcher on the audio thread while other threads replace it, add parameter interfaces and
 * bind external data. The atomic flags inProcess and patcherChanging keep a block, a synchronous
 * preset call and a replacement from overlapping. Interface changes reach the audio thread through
 * a service queue that is drained at the start of each block. External data requests go through
 * their own queue. On replacement, events aimed at the old patcher's objects are held until the
 * new patcher claims them, and external data is rebound by name.
 */
#include "Engine.h"

#include "AtomicShadowValue.h"
#include "DataRef.h"
#include "EventHandler.h"
#include "EventQueue.h"
#include "ExternalDataEvent.h"
#include "ExternalLoader.h"
#include "MakeUnique.h"
#include "NullPatcher.h"
#include "ParameterInterfaceAsync.h"
#include "ParameterInterfaceAsyncImpl.h"
#include "PatcherChangedListener.h"
#include "PatcherState.h"
#include "Platform.h"
#include "ServiceNotification.h"
#include "ShadowValue.h"

#include <algorithm>

namespace Loom
{

namespace
{
    constexpr const char* unboundMessage = "_dataRef must be non null";

    // Leaves a flag as it was found however the guarded section ends, so a synchronous preset
    // call made from inside a block does not let a replacement in before the block ends.
    struct InProcessScope
    {
        // The old value comes from the exchange, so nested scopes restore true and only the
        // outermost scope lowers the flag.
        explicit InProcessScope (std::atomic<bool>& flagToUse) : flag (flagToUse), previous (flag.exchange (true)) {}
        ~InProcessScope() { flag.exchange (previous); }

        InProcessScope (const InProcessScope&) = delete;
        InProcessScope& operator= (const InProcessScope&) = delete;

        std::atomic<bool>& flag;
        const bool previous;
    };

    template <typename Shadow, typename Queue>
    std::shared_ptr<ParameterEventInterfaceImpl> makeAsyncImplementation (Engine& engine, EventHandler* handler)
    {
        return std::make_shared<ParameterInterfaceAsyncImpl<Shadow>> (engine, handler,
                                                                      make_unique<Queue>(),
                                                                      make_unique<Queue>());
    }
}

// Static libraries link only what is referenced: this keeps the loader's start-up registration of its
// symbols in every binary that has an engine, plug-ins included.
[[gnu::used]] static const bool* const keepRuntimeSymbols = &runtimeSymbolsRegistered;

// Both callbacks capture this, so they are valid only while this engine lives; they are handed to
// the external data handler each block.
Engine::Engine()
    : serviceQueue (std::make_unique<SingleProducerEventQueue<ServiceNotification>>()),
      externalDataQueue (std::make_unique<SingleProducerEventQueue<ExternalDataEvent>>()),
      updateFunction ([this] (DataRefIndex index, char* data, Index size, DataType type) { updateBoundData (index, data, size, type); }),
      releaseFunction ([this] (DataRefIndex index) { releaseBoundData (index); })
{
}

Engine::~Engine()
{
    for (auto& entry : allInterfaces)
    {
        const auto share = entry;
        share->deactivate();
    }

    // Nothing serves them any more; the patcher goes last and must not reach them.
    activeInterfaces.clear();

    // The queues go before the data references; notifications still queued are dropped without
    // being delivered.
    serviceQueue.reset();
    externalDataQueue.reset();
    boundDataRefs.clear();
    externalDataRefs.clear(); // no release callback: the owner outlives the engine or knows
    allInterfaces.clear();
}

//==============================================================================
// Block

void Engine::process (const SampleValue* const* inputs, Index numInputs,
                      SampleValue* const* outputs, Index numOutputs, Index frames,
                      const EventList<MidiEvent>* midiInput, EventList<MidiEvent>* midiOutput)
{
    // A replacement in progress skips the block without writing the outputs.
    if (patcherChanging.load())
        return;

    // Announce first, then look again: with the replacing thread doing the same in the other
    // order, at most one of the two goes on.
    struct Leave
    {
        std::atomic<bool>& flag;
        ~Leave() { flag.exchange (false); }
    };

    // The Leave guard lowers inProcess on every return below, including the second early exit.
    inProcess.exchange (true);
    const Leave leave { inProcess };

    // If setPatcher raised its flag between the two loads, this block returns and setPatcher sees
    // inProcess fall. If setPatcher raised it after this load, setPatcher spins until this block
    // ends.
    if (patcherChanging.load())
        return;

    // Interfaces added or removed since the last block take effect before the patcher runs.
    handleServiceQueue();
    EngineCore::process (inputs, numInputs, outputs, numOutputs, frames, midiInput, midiOutput);
}

bool Engine::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    // Refused during a replacement, which prepares the new patcher itself with the old rate and
    // block size.
    if (patcherChanging.load())
        return false;

    return EngineCore::prepareToProcess (sampleRate, maxBlockSize, force);
}

void Engine::handleServiceQueue()
{
    ServiceNotification notification;

    // Remove both takes the interface out of service and deactivates it, so
    // createParameterInterface can later drop it from allInterfaces.
    while (serviceQueue->dequeue (notification))
    {
        auto* parameterInterface = notification.interface;
        if (parameterInterface == nullptr)
            continue;

        if (notification.type == ServiceNotification::Add)
        {
            addActiveInterface (parameterInterface);
        }
        else if (notification.type == ServiceNotification::Remove)
        {
            removeActiveInterface (parameterInterface);
            parameterInterface->deactivate();
        }
    }
}

void Engine::postServiceNotification (const ServiceNotification& notification)
{
    // The service queue has a single producer, so the mutex serialises posts coming from several
    // threads.
    const std::scoped_lock lock (serviceMutex);
    serviceQueue->enqueue (notification);
}

//==============================================================================
// Parameter interfaces

UniquePtr<ParameterEventInterface> Engine::createParameterInterface (ParameterEventInterface::Type type, EventHandler* handler)
{
    // Synchronous and trigger interfaces come from the core unchanged; any type other than the two
    // async kinds yields an empty pointer.
    if (type == ParameterEventInterface::Sync || type == ParameterEventInterface::Trigger)
        return EngineCore::createParameterInterface (type, handler);

    if (type != ParameterEventInterface::AsyncSingleProducer && type != ParameterEventInterface::AsyncMultiProducer)
        return {};

    // Room first: once built, the implementation is on the service queue and must be kept alive.
    {
        const std::scoped_lock lock (interfacesMutex);
        // Inactive implementations are dropped here rather than on removal, and the slot is
        // reserved before the implementation exists.
        std::erase_if (allInterfaces, [] (const auto& entry) { return ! entry->isActive(); });
        allInterfaces.reserve (allInterfaces.size() + 1);
    }

    auto handle = make_unique<ParameterInterfaceAsync>();
    // The handler is linked to the public handle, not to the implementation.
    if (handler != nullptr)
        handler->linkedInterface = handle.get();

    // The implementation announces itself on the service queue as it is built.
    std::shared_ptr<ParameterEventInterfaceImpl> implementation;
    // Multi-producer interfaces, and single-producer ones without a handler, use
    // AtomicShadowValue; only a single producer with a handler uses the plain ShadowValue.
    if (type == ParameterEventInterface::AsyncMultiProducer)
        implementation = makeAsyncImplementation<AtomicShadowValue, MultiProducerEventQueue<EventVariant>> (*this, handler);
    else if (handler != nullptr)
        implementation = makeAsyncImplementation<ShadowValue, SingleProducerEventQueue<EventVariant>> (*this, handler);
    else
        implementation = makeAsyncImplementation<AtomicShadowValue, SingleProducerEventQueue<EventVariant>> (*this, handler);

    handle->setImplementation (implementation);

    {
        const std::scoped_lock lock (interfacesMutex);
        allInterfaces.push_back (std::move (implementation));
    }

    // The engine keeps a share in allInterfaces; the caller owns only the handle.
    return UniquePtr<ParameterEventInterface> (handle.release());
}

//==============================================================================
// Patcher replacement

bool Engine::setPatcher (UniquePtr<PatcherInterface> newPatcher)
{
    const bool patcherGiven = newPatcher != nullptr;
    // An empty pointer still replaces the patcher, with a NullPatcher, but the call then returns
    // false.
    if (! patcherGiven)
        newPatcher.reset (new NullPatcher());

    const auto started = std::chrono::steady_clock::now();
    patcherChanging.exchange (true);

    // A spin without sleeping: the audio thread leaves within one block.
    while (inProcess.load())
    {
        if (std::chrono::steady_clock::now() - started > replacementTimeout)
        {
            patcherChanging.exchange (false);
            return false;
        }
    }

    // The audio thread is held off from here until the flag is lowered, however this ends.
    struct ReplacementScope
    {
        Engine& engine;
        bool patcherSwapped = false;

        ~ReplacementScope()
        {
            // Events are still held here only when a later step threw. Before the swap they return
            // to the schedule; after it they are dropped along with the old patcher.
            if (engine.holdingEvents)
            {
                if (patcherSwapped)
                    engine.dispatchList.clear();
                else
                    engine.restoreHeldEvents();
                engine.holdingEvents = false;
            }
            engine.patcherChanging.exchange (false);
        }
    };

    ReplacementScope scope { *this };

    // Drains pending interface changes now, since the audio thread will not do so while the flag
    // is raised.
    handleServiceQueue();

    PatcherState state;
    patcher->getState (state);
    const auto oldSampleRate = patcher->getSampleRate();
    const auto oldBlockSize = patcher->getMaxBlockSize();

    holdTargetedEvents();

    if (newPatcher.get() != patcher.get())
        patcher = std::move (newPatcher);
    else
        newPatcher.release(); // the same patcher again: it stays, owned once
    // From here the ReplacementScope drops held events instead of restoring them.
    scope.patcherSwapped = true;

    patcher->linkedEngine = this;
    // Cleared, so a data reference update scheduled before anything sets it again carries a null
    // target.
    patcher->receivingTarget = nullptr;

    // Whatever the patcher schedules now lies between the markers and is dispatched as one
    // group at the start of the next block.
    scheduleEvent (StartupEvent { currentTime, StartupEvent::Begin });
    patcher->initialize (state);
    scheduleEvent (StartupEvent { currentTime, StartupEvent::End });

    rebuildParameterIdMap();
    rebindExternalData();

    // Held events the new patcher did not claim go with the old one.
    dispatchList.clear();
    holdingEvents = false;

    refreshActiveInterfaces();

    // When the old patcher reported rate 0 and block size 0, the new one is not prepared here.
    // Otherwise, with for example 48000 Hz and 512 frames, it is prepared with those values
    // without force.
    if (oldSampleRate != 0.0 || oldBlockSize != 0)
        EngineCore::prepareToProcess (oldSampleRate, oldBlockSize, false);

    if (patcherChangedListener != nullptr)
        patcherChangedListener->patcherChanged();

    return patcherGiven;
}

// Events aimed at objects of the old patcher wait in dispatchList (empty outside a dispatch)
// for the new patcher to claim them; events without a target stay scheduled.
void Engine::holdTargetedEvents()
{
    // Compacts in place: targeted events move to dispatchList and untargeted ones slide down to
    // write. For example, [t, u, t, u] leaves [u, u] scheduled and two events held.
    std::size_t write = 0;

    for (std::size_t read = 0; read < scheduledEvents.size(); ++read)
    {
        if (getEventTarget (scheduledEvents[read]) != nullptr)
        {
            dispatchList.addEvent (std::move (scheduledEvents[read]));
        }
        else
        {
            if (write != read)
                scheduledEvents[write] = std::move (scheduledEvents[read]);
            ++write;
        }
    }

    if (write < scheduledEvents.size())
        scheduledEvents.erase (write, scheduledEvents.size());

    holdingEvents = true;
}

void Engine::restoreHeldEvents()
{
    for (auto& event : dispatchList)
        scheduledEvents.addEvent (std::move (event));
    dispatchList.clear();
}

// A claimed event leaves the held list, so claiming it twice cannot schedule it twice.
void Engine::updatePatcherEventTarget (const EventTarget* oldTarget, PatcherEventTarget* newTarget)
{
    if (! holdingEvents)
        return;

    // There is no increment after an erase, because the next event has moved into slot i.
    for (std::size_t i = 0; i < dispatchList.size();)
    {
        if (getEventTarget (dispatchList[i]) == oldTarget)
        {
            auto event = std::move (dispatchList[i]);
            dispatchList.erase (i);
            setEventTarget (event, newTarget);
            scheduleEvent (std::move (event));
        }
        else
        {
            ++i;
        }
    }
}

void Engine::rescheduleEventTarget (const EventTarget* target)
{
    if (! holdingEvents)
        return;

    for (std::size_t i = 0; i < dispatchList.size();)
    {
        if (getEventTarget (dispatchList[i]) == target)
        {
            auto event = std::move (dispatchList[i]);
            dispatchList.erase (i);
            scheduleEvent (std::move (event));
        }
        else
        {
            ++i;
        }
    }
}

//==============================================================================
// External data

void Engine::rebindExternalData()
{
    const auto count = patcher->getNumDataRefs();

    // Every external entry is unbound first; entries that no new reference claims are released and
    // erased at the end.
    for (auto& [name, entry] : externalDataRefs)
        entry->dataRef = nullptr;

    boundDataRefs.clear();
    boundDataRefs.reserve (static_cast<std::size_t> (std::max<DataRefIndex> (count, 0)));

    for (DataRefIndex index = 0; index < count; ++index)
    {
        auto* reference = patcher->getDataRef (index);
        // The callbacks index boundDataRefs, which skips these references, so that index can
        // differ from the patcher's. With reference 0 internal, patcher index 1 is bound position
        // 0.
        if (reference == nullptr || reference->internal || reference->getName() == nullptr)
            continue;

        const String name (reference->getName());
        std::shared_ptr<ExternalDataRef> entry;

        if (const auto found = externalDataRefs.find (name); found != externalDataRefs.end())
        {
            entry = found->second;

            // The new reference keeps its own data; the old external data goes home, once.
            if (entry->releaseCallback && entry->externalData != nullptr && entry->externalData != reference->data)
            {
                entry->releaseCallback (entry->name.c_str(), entry->externalData);
                entry->externalData = nullptr;
            }
        }
        else
        {
            entry = std::make_shared<ExternalDataRef>();
            entry->name = name;
            // A name seen for the first time adopts the reference's current data as its external
            // data, with no release callback.
            entry->externalData = reference->data;
            externalDataRefs.emplace (name, entry);
        }

        entry->dataRefIndex = index;
        entry->dataRef = reference;
        entry->secondText = String (reference->getSecondText());
        entry->typeTag = String (reference->getTypeTag());
        boundDataRefs.push_back (entry);
    }

    // Unbound entries are erased; those holding external data with a callback hand that data back
    // first.
    std::erase_if (externalDataRefs, [] (const auto& item)
    {
        auto& entry = *item.second;
        if (entry.dataRef != nullptr)
            return false;
        if (entry.releaseCallback && entry.externalData != nullptr)
            entry.releaseCallback (entry.name.c_str(), entry.externalData);
        return true;
    });
}

void Engine::postExternalDataEvent (const ExternalDataEvent& request)
{
    externalDataQueue->enqueue (request);
}

void Engine::scheduleDataRefUpdate (const ExternalDataRef& entry)
{
    scheduleEvent (DataRefEvent { entry.dataRefIndex, currentTime, DataRefEvent::Updated, patcher->receivingTarget });
}

void Engine::attachExternalData (ExternalDataRef& entry, char* data, Index size, DataType type)
{
    Platform::instance()->assertTrue (entry.dataRef != nullptr, unboundMessage);
    auto& reference = *entry.dataRef;

    // The old bytes are handed back unless the same buffer is attached again; re-setting the same
    // pointer with a new size calls nothing.
    if (entry.releaseCallback && reference.data != nullptr && reference.data != data)
        entry.releaseCallback (entry.name.c_str(), reference.data);

    // releaseData frees only owned bytes, so any buffer the reference allocated itself goes before
    // it points at the foreign one, which it will not free.
    reference.releaseData();
    reference.data = data;
    reference.allocatedSize = size;
    reference.ownsData = false;
    reference.type = type;
    entry.externalData = data;
}

void Engine::detachExternalData (ExternalDataRef& entry, bool forgetCallback)
{
    Platform::instance()->assertTrue (entry.dataRef != nullptr, unboundMessage);
    auto& reference = *entry.dataRef;

    if (entry.releaseCallback && reference.data != nullptr)
        entry.releaseCallback (entry.name.c_str(), reference.data);

    reference.releaseData();
    entry.externalData = nullptr;
    // A release request forgets the callback; a detach driven by the handler keeps it for the next
    // attach.
    if (forgetCallback)
        entry.releaseCallback = {};
}

void Engine::updateBoundData (DataRefIndex index, char* data, Index size, DataType type)
{
    if (index < 0 || static_cast<std::size_t> (index) >= boundDataRefs.size())
        return;

    auto& entry = *boundDataRefs[static_cast<std::size_t> (index)];
    Platform::instance()->assertTrue (entry.dataRef != nullptr, unboundMessage);

    const auto kind = entry.dataRef->type.kind;
    // Data is attached only when the reference is typed and the kinds match. An Untyped reference,
    // or a kind mismatch, is detached instead, and the patcher is told either way.
    if (kind != DataType::Untyped && kind == type.kind)
        attachExternalData (entry, data, size, type);
    else
        detachExternalData (entry, false);

    scheduleDataRefUpdate (entry);
}

void Engine::releaseBoundData (DataRefIndex index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= boundDataRefs.size())
        return;

    auto& entry = *boundDataRefs[static_cast<std::size_t> (index)];
    detachExternalData (entry, false);
    scheduleDataRefUpdate (entry);
}

void Engine::beginProcessDataRefs()
{
    // The handler runs before queued requests are applied, so a request posted for the same
    // reference in this block overrides it.
    if (externalDataHandler != nullptr && ! boundDataRefs.empty())
        externalDataHandler->beforeProcess (boundDataRefs.size(), boundDataRefs.data(), updateFunction, releaseFunction);

    ExternalDataEvent request;

    while (externalDataQueue->dequeue (request))
    {
        if (request.dataRef == nullptr)
            continue;

        // Requests are looked up by name, so one for a name the current patcher does not bind is
        // dropped.
        const auto found = externalDataRefs.find (*request.dataRef);
        if (found == externalDataRefs.end())
            continue;

        const auto entry = found->second;

        if (request.type == ExternalDataEvent::Release)
        {
            detachExternalData (*entry, true);
        }
        else if (request.type == ExternalDataEvent::Set)
        {
            attachExternalData (*entry, request.data, request.size, request.dataType);
            // The callback is set after attaching, so the previous callback, not this one,
            // receives the replaced bytes.
            entry->releaseCallback = request.releaseCallback;
        }

        scheduleDataRefUpdate (*entry);
    }
}

void Engine::endProcessDataRefs()
{
    if (externalDataHandler == nullptr || boundDataRefs.empty())
        return;

    externalDataHandler->afterProcess (boundDataRefs.size(), boundDataRefs.data());

    // touched is cleared after afterProcess has seen it, and only when a handler ran.
    for (const auto& entry : boundDataRefs)
        if (entry->dataRef != nullptr)
            entry->dataRef->touched = false;
}

//==============================================================================
// Presets

void Engine::setPresetSync (UniquePtr<PatcherState> preset)
{
    if (patcherChanging.load())
        return;

    // Raising inProcess makes setPatcher wait; the second check covers a replacement that started
    // between the two loads.
    const InProcessScope scope (inProcess);

    if (! patcherChanging.load())
        EngineCore::setPresetSync (std::move (preset));
}

std::shared_ptr<PatcherState> Engine::getPresetSync()
{
    if (patcherChanging.load())
        return std::make_shared<PatcherState>();

    const InProcessScope scope (inProcess);

    if (patcherChanging.load())
        return std::make_shared<PatcherState>();

    return EngineCore::getPresetSync();
}

} // namespace Loom
