#pragma once

#include "EngineCore.h"
#include "ExternalDataHandler.h"
#include "ExternalDataRef.h"
#include "String.h"
#include "StringHasher.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Loom
{

template <typename T>
class EventQueueBase;
struct ExternalDataEvent;
struct ServiceNotification;

// The engine a host talks to: EngineCore plus a lock-free handshake with whoever replaces the
// patcher, a service queue through which asynchronous parameter interfaces join and leave the
// audio thread, presets that respect the handshake, and external data kept by name.
class Engine : public EngineCore
{
public:
    Engine();
    ~Engine() override;

    // Audio thread. Runs one block, or returns at once without touching the buffers while a
    // patcher replacement is under way.
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames,
                  const EventList<MidiEvent>* midiInput, EventList<MidiEvent>* midiOutput) override;

    // Refuses (false) while a replacement runs. Must not overlap process.
    bool prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;

    // Any thread, one replacement at a time. Waits for the audio thread to leave the engine,
    // then carries state, sample rate and block size over and prepares the new patcher.
    // False for an empty pointer (a NullPatcher is installed) or when the audio thread stayed
    // inside the engine past the time-out (nothing changes; the patcher given is released).
    bool setPatcher (UniquePtr<PatcherInterface> newPatcher) override;

    // While a new patcher initialises: claim the old patcher's pending events.
    void updatePatcherEventTarget (const EventTarget* oldTarget, PatcherEventTarget* newTarget) override;
    void rescheduleEventTarget (const EventTarget* target) override;

    Index InitialActiveParameterInterfaces() override { return 32; }

    // Types Sync and Trigger as EngineCore; the asynchronous types are served through the
    // service queue and stay alive in allInterfaces until the audio thread has let go of them.
    UniquePtr<ParameterEventInterface> createParameterInterface (ParameterEventInterface::Type type, EventHandler* handler) override;

    // On the audio thread or while no block runs; skipped while a replacement runs.
    void setPresetSync (UniquePtr<PatcherState> preset) override;
    std::shared_ptr<PatcherState> getPresetSync() override;

    void beginProcessDataRefs() override;
    void endProcessDataRefs() override;

    // Audio thread (or the replacing thread while the audio thread is held off): applies the
    // queued interface additions and removals in order.
    void handleServiceQueue();

    // Any thread: queues an interface addition (type 1) or removal (type 2) for the audio
    // thread's next block. Producers are serialised by serviceMutex.
    void postServiceNotification (const ServiceNotification& notification);

    // The owner's thread: a set or release request, applied at the start of the next block.
    void postExternalDataEvent (const ExternalDataEvent& request);

    // Not owned; null removes it. Install while no block runs.
    void setExternalDataHandler (ExternalDataHandler* handler) noexcept { externalDataHandler = handler; }

    // How long setPatcher waits for the audio thread, on a steady clock.
    static constexpr std::chrono::steady_clock::duration defaultReplacementTimeout = std::chrono::seconds (10);
    void setReplacementTimeout (std::chrono::steady_clock::duration timeout) noexcept { replacementTimeout = timeout; }

    bool isPatcherChanging() const noexcept { return patcherChanging.load(); }
    bool isInProcess() const noexcept { return inProcess.load(); }

protected:
    using ExternalDataRefMap = std::unordered_map<String, std::shared_ptr<ExternalDataRef>, StringHasher>;

    void holdTargetedEvents();
    void restoreHeldEvents();
    void rebindExternalData();

    // The three ways a bound reference changes its data; each schedules a data-view update.
    void attachExternalData (ExternalDataRef& entry, char* data, Index size, DataType type);
    void detachExternalData (ExternalDataRef& entry, bool forgetCallback);
    void scheduleDataRefUpdate (const ExternalDataRef& entry);

    void updateBoundData (DataRefIndex index, char* data, Index size, DataType type);
    void releaseBoundData (DataRefIndex index);

    std::mutex serviceMutex;
    std::unique_ptr<EventQueueBase<ServiceNotification>> serviceQueue;
    std::atomic<bool> patcherChanging { false };
    std::atomic<bool> inProcess { false };

    std::mutex interfacesMutex;
    std::vector<std::shared_ptr<ParameterEventInterfaceImpl>> allInterfaces;

    ExternalDataRefMap externalDataRefs;
    std::vector<std::shared_ptr<ExternalDataRef>> boundDataRefs;
    std::unique_ptr<EventQueueBase<ExternalDataEvent>> externalDataQueue;
    ExternalDataHandler* externalDataHandler = nullptr;

private:
    // Made once, so the audio thread hands them to the handler without allocating.
    ExternalDataHandler::UpdateFunction updateFunction;
    ExternalDataHandler::ReleaseFunction releaseFunction;

    std::chrono::steady_clock::duration replacementTimeout = defaultReplacementTimeout;
    bool holdingEvents = false; // dispatchList holds the old patcher's events during a replacement
};

} // namespace Loom
