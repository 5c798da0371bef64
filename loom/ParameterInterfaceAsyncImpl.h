#pragma once

#include "AtomicShadowValue.h"
#include "EventQueueBase.h"
#include "ParameterEventInterfaceImpl.h"
#include "ShadowValue.h"
#include "UniquePtr.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Loom
{

class Engine;
class EventHandler;

// The shared half of an asynchronous parameter interface. User threads set parameters and
// schedule events through a lock-free incoming queue that the audio thread drains at the start
// of each block; what the patcher sends out goes through an outgoing queue that the listener's
// thread drains. Shadow copies of the parameter values answer getParameterValue on any thread.
// Shadow is ShadowValue (one user thread) or AtomicShadowValue (any threads).
template <typename Shadow>
class ParameterInterfaceAsyncImpl final : public ParameterEventInterfaceImpl
{
public:
    using Queue = UniquePtr<EventQueueBase<EventVariant>>;

    static constexpr MillisecondTime defaultNotifyInterval = 15.0;

    // Takes over both queues, reads the parameter values and asks the engine to serve it from
    // its next block. The engine and the handler must outlive it.
    ParameterInterfaceAsyncImpl (Engine& engineToUse, EventHandler* handlerToUse,
                                 Queue incomingQueueToUse, Queue outgoingQueueToUse);
    ~ParameterInterfaceAsyncImpl() override;

    ParameterInterfaceAsyncImpl (const ParameterInterfaceAsyncImpl&) = delete;
    ParameterInterfaceAsyncImpl& operator= (const ParameterInterfaceAsyncImpl&) = delete;

    // Any thread.
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    // The shadow value; 0 for an index at or above the parameter count.
    ParameterValue getParameterValue (ParameterIndex index) override;

    // Producer side (any thread for multi-producer queues, one thread otherwise).
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    void scheduleEvent (EventVariant event) override;

    // The listener's thread.
    void drainEvents() override;

    // The creating thread, or the thread that replaces the patcher while the audio thread is held off.
    void refreshParameterCountAndValues() override;

    // Audio thread.
    void notifyParameterValueChanged (ParameterEvent cause, ParameterIndex index, ParameterValue value) override;
    void drainIncomingQueueToEventList (EventList<EventVariant>& list, MillisecondTime time) override;
    void pushDirtyParameters (MillisecondTime time) override;
    void pushOutgoingEvent (EventVariant event) override;
    void notifyOutgoingEvents() override;

    bool isActive() override;
    void deactivate() override;

    // The user's handle is going away: asks the engine to stop serving this interface.
    void notifyParameterInterfaceDeleted() override;

    MillisecondTime getLastPushTime() const noexcept { return lastPushTime; }

private:
    // Readers on other threads may hold an older table while the patcher is replaced, so
    // replaced tables stay allocated until the interface goes.
    struct ShadowTable
    {
        explicit ShadowTable (Index count);

        Index size;
        std::unique_ptr<Shadow[]> values;
    };

    void storeShadowValue (ParameterIndex index, ParameterValue value) noexcept;
    void postToEngine (std::int32_t notificationType);

    bool outgoingPending = false;
    Engine& engine;
    Queue incomingQueue;
    Queue outgoingQueue;
    EventHandler* handler = nullptr;
    std::atomic<bool> active { true };
    std::atomic<ShadowTable*> shadowValues { nullptr };
    std::vector<ParameterEvent> pendingParameterEvents;
    MillisecondTime notifyInterval = defaultNotifyInterval;
    MillisecondTime lastPushTime = -1.0;
    const ParameterInterface* lastEventSource = this;

    std::vector<std::unique_ptr<ShadowTable>> shadowTables;
};

extern template class ParameterInterfaceAsyncImpl<ShadowValue>;
extern template class ParameterInterfaceAsyncImpl<AtomicShadowValue>;

} // namespace Loom
