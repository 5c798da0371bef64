#pragma once

#include "EventQueueBase.h"

#include <concurrentqueue.h>
#include <readerwriterqueue.h>

#include <cstddef>

namespace Loom
{

// One lock-free moodycamel queue behind EventQueueBase. Q is either
// moodycamel::ReaderWriterQueue<T, 512> (one producer, one consumer; its first block holds
// 256 slots, so 255 elements pass without allocating) or moodycamel::ConcurrentQueue<T>
// (any threads; its pool starts with 4 blocks of 32).
template <typename T, typename Q>
class EventQueue final : public EventQueueBase<T>
{
public:
    EventQueue() : queue (initialCapacity()) {}

    // Elements still queued are destroyed with the queue.
    ~EventQueue() override = default;

    EventQueue (const EventQueue&) = delete;
    EventQueue& operator= (const EventQueue&) = delete;

    void enqueue (const T& element) override { queue.enqueue (element); }
    bool dequeue (T& result) override { return queue.try_dequeue (result); }

    // What the queue's constructor is given: 4 blocks of 32 for the multi-producer queue,
    // 255 elements (one block of 256 slots) for the single-producer one.
    static constexpr std::size_t initialCapacity()
    {
        if constexpr (requires { Q::BLOCK_SIZE; })
            return 4 * Q::BLOCK_SIZE;
        else
            return 255;
    }

private:
    Q queue;
};

template <typename T>
using SingleProducerEventQueue = EventQueue<T, moodycamel::ReaderWriterQueue<T, 512>>;

template <typename T>
using MultiProducerEventQueue = EventQueue<T, moodycamel::ConcurrentQueue<T>>;

} // namespace Loom
