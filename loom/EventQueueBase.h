#pragma once

namespace Loom
{

// A queue between two threads, seen without its implementation, so an interface can hold a
// single-producer or a multi-producer queue alike.
template <typename T>
class EventQueueBase
{
public:
    virtual ~EventQueueBase() = default;

    // Appends a copy. When the queue needs a new block and no memory is to be had, the element
    // is dropped silently.
    virtual void enqueue (const T& element) = 0;

    // Moves the oldest element into result and returns true, or returns false and leaves
    // result as it was when nothing waits.
    virtual bool dequeue (T& result) = 0;
};

} // namespace Loom
