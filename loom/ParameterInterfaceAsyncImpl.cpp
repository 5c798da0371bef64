/*
 * Implements the shared half of an asynchronous parameter interface for both shadow types. A write
 * from a user thread is constrained, stored in the shadow table at once and queued as a
 * ParameterEvent, and the audio thread moves queued events into the engine's list at each block
 * start. Patcher changes are kept one per parameter and flushed to the outgoing queue at most once
 * per notify interval. The listener's thread then drains that queue, updating shadows and calling
 * the handler. Shadow tables are published through an atomic pointer and kept until destruction.
 */
#include "ParameterInterfaceAsyncImpl.h"

#include "Engine.h"
#include "EventHandler.h"
#include "ServiceNotification.h"

#include <cmath>
#include <utility>

namespace Loom
{

// Makes count shadow values; refreshParameterCountAndValues fills them before the table is
// published.
template <typename Shadow>
ParameterInterfaceAsyncImpl<Shadow>::ShadowTable::ShadowTable (Index count)
    : size (count), values (new Shadow[static_cast<std::size_t> (count)])
{
}

template <typename Shadow>
ParameterInterfaceAsyncImpl<Shadow>::ParameterInterfaceAsyncImpl (Engine& engineToUse, EventHandler* handlerToUse,
                                                                  Queue incomingQueueToUse, Queue outgoingQueueToUse)
    : engine (engineToUse),
      incomingQueue (std::move (incomingQueueToUse)),
      outgoingQueue (std::move (outgoingQueueToUse)),
      handler (handlerToUse)
{
    // The shadows are filled before the Add notice goes out, so getParameterValue answers real
    // values from the start.
    refreshParameterCountAndValues();
    postToEngine (ServiceNotification::Add);
}

template <typename Shadow>
ParameterInterfaceAsyncImpl<Shadow>::~ParameterInterfaceAsyncImpl() = default;

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::postToEngine (std::int32_t notificationType)
{
    engine.postServiceNotification (ServiceNotification { notificationType, this });
}

//==============================================================================
// Forwarded to the engine

template <typename Shadow>
ParameterIndex ParameterInterfaceAsyncImpl<Shadow>::getNumParameters() const { return engine.getNumParameters(); }

template <typename Shadow>
const char* ParameterInterfaceAsyncImpl<Shadow>::getParameterName (ParameterIndex index) const { return engine.getParameterName (index); }

template <typename Shadow>
const char* ParameterInterfaceAsyncImpl<Shadow>::getParameterId (ParameterIndex index) const { return engine.getParameterId (index); }

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    engine.getParameterInfo (index, info);
}

template <typename Shadow>
ParameterValue ParameterInterfaceAsyncImpl<Shadow>::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return engine.convertToNormalizedParameterValue (index, value);
}

template <typename Shadow>
ParameterValue ParameterInterfaceAsyncImpl<Shadow>::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return engine.convertFromNormalizedParameterValue (index, normalizedValue);
}

template <typename Shadow>
ParameterValue ParameterInterfaceAsyncImpl<Shadow>::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return engine.constrainParameterValue (index, value);
}

//==============================================================================
// Shadow values

template <typename Shadow>
ParameterValue ParameterInterfaceAsyncImpl<Shadow>::getParameterValue (ParameterIndex index)
{
    // This acquire pairs with the release store in refreshParameterCountAndValues, so a reader
    // that sees a new table also sees its values.
    const auto* table = shadowValues.load (std::memory_order_acquire);
    // With no table yet, or an index at or past the table size, the result is 0.
    return table != nullptr && index < table->size ? table->values[index].load() : 0.0;
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::storeShadowValue (ParameterIndex index, ParameterValue value) noexcept
{
    // Out-of-range indices are dropped without effect.
    if (auto* table = shadowValues.load (std::memory_order_acquire); table != nullptr && index < table->size)
        table->values[index].store (value);
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::refreshParameterCountAndValues()
{
    const auto count = engine.getNumParameters();
    auto* table = shadowValues.load (std::memory_order_acquire);

    // A new table is made only when the count changes; otherwise the current one is rewritten in
    // place. For example, going from 4 to 6 parameters adds a 6-entry table, and the 4-entry one
    // stays in shadowTables for readers still holding it.
    if (table == nullptr || table->size != count)
    {
        shadowTables.push_back (std::make_unique<ShadowTable> (count));
        table = shadowTables.back().get();
    }

    // Resets every pending slot to a blank event, discarding changes collected under the old
    // parameter set.
    pendingParameterEvents.assign (static_cast<std::size_t> (count), ParameterEvent {});

    auto& patcher = engine.getPatcher();
    for (ParameterIndex index = 0; index < count; ++index)
        table->values[index].store (patcher.getParameterValue (index));

    // Published only after every value has been stored.
    shadowValues.store (table, std::memory_order_release);
    // -1 means no push has happened yet, so the next pushDirtyParameters flushes whatever the
    // interval.
    lastPushTime = -1.0;
}

//==============================================================================
// User threads → audio thread

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    // Constrains first, so the shadow and the queued event carry the same value.
    const auto constrained = constrainParameterValue (index, value);
    storeShadowValue (index, constrained);
    // Carries this as the source, which lets drainEvents recognise this setting when it comes
    // back.
    incomingQueue->enqueue (ParameterEvent { index, time, constrained, this, nullptr });
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::scheduleEvent (EventVariant event)
{
    // A parameter event updates the shadow at once, with its value as given and unconstrained;
    // other events are only queued.
    if (const auto* parameter = std::get_if<ParameterEvent> (&event))
        storeShadowValue (parameter->index, parameter->value);

    incomingQueue->enqueue (event);
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::drainIncomingQueueToEventList (EventList<EventVariant>& list, MillisecondTime time)
{
    EventVariant event;

    while (incomingQueue->dequeue (event))
    {
        // Late events are due at once rather than lost.
        if (hasEventTime (event) && eventTime (event) < time)
            setEventTime (event, time);

        list.addEvent (std::move (event));
    }
}

//==============================================================================
// Audio thread → user threads

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::notifyParameterValueChanged (ParameterEvent cause, ParameterIndex index, ParameterValue value)
{
    // Keeps only the latest change per parameter, with the cause's time and source; an
    // out-of-range index is ignored.
    if (index < pendingParameterEvents.size())
        pendingParameterEvents[index] = ParameterEvent { index, cause.time, value, cause.source, nullptr };
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::pushDirtyParameters (MillisecondTime time)
{
    // Throttles output. With the default 15 ms interval and a last push at 100 ms, a call before
    // 115 returns and leaves the changes pending, while a call at 115 or later flushes them.
    if (lastPushTime >= 0.0 && time < lastPushTime + notifyInterval)
        return;

    for (auto& pending : pendingParameterEvents)
    {
        // Blank slots hold noIndex and are skipped.
        if (pending.index == ParameterEvent::noIndex)
            continue;

        pushOutgoingEvent (pending);
        // The slot stays blank until the patcher changes that parameter again.
        pending = ParameterEvent {};
    }

    lastPushTime = time;
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::pushOutgoingEvent (EventVariant event)
{
    // With a handler the event is queued for drainEvents. Without one nothing is queued, and only
    // a parameter event's value reaches the shadow.
    if (handler != nullptr)
    {
        outgoingQueue->enqueue (event);
        outgoingPending = true;
    }
    else if (const auto* parameter = std::get_if<ParameterEvent> (&event))
    {
        storeShadowValue (parameter->index, parameter->value);
    }
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::notifyOutgoingEvents()
{
    // Calls the handler at most once per call here, and only if something was queued since the
    // last one.
    if (outgoingPending && handler != nullptr)
        handler->onOutgoingEvents();

    outgoingPending = false;
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::drainEvents()
{
    EventVariant event;

    while (outgoingQueue->dequeue (event))
    {
        if (const auto* parameter = std::get_if<ParameterEvent> (&event))
        {
            const auto* source = parameter->source;
            // Compares with the current shadow, which this interface's own setParameterValue has
            // already updated.
            const auto changed = ! (parameter->value == getParameterValue (parameter->index));
            // Our own setting coming back is news only when another source changed it since.
            const auto deliver = source != this || (changed && lastEventSource != this);
            // Every parameter event updates lastEventSource, whether delivered or not. Example:
            // this interface sets 0.5, and the echo of 0.5 with source this is unchanged, so it is
            // dropped. If another source's 0.7 arrives before that echo, the 0.7 is delivered; the
            // later 0.5 echo then differs and follows a foreign source, so it is delivered too.
            lastEventSource = source;

            if (! deliver)
                continue;

            storeShadowValue (parameter->index, parameter->value);
        }

        // Events other than parameter events reach the handler unfiltered.
        if (handler != nullptr)
            handler->handleEvent (event);
    }
}

//==============================================================================
// Lifetime

template <typename Shadow>
bool ParameterInterfaceAsyncImpl<Shadow>::isActive()
{
    return active.load();
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::deactivate()
{
    // Only clears the flag; the handle's destructor reads it through isActive to decide whether to
    // send a deletion notice.
    active.exchange (false);
}

template <typename Shadow>
void ParameterInterfaceAsyncImpl<Shadow>::notifyParameterInterfaceDeleted()
{
    postToEngine (ServiceNotification::Remove);
}

// Explicit instantiations matching the extern declarations in the header, so the template bodies
// are compiled only here.
template class ParameterInterfaceAsyncImpl<ShadowValue>;
template class ParameterInterfaceAsyncImpl<AtomicShadowValue>;

} // namespace Loom
