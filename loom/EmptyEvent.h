#pragma once

namespace Loom
{

class EventTarget;

// An event that carries nothing; its time reads as 0.
struct EmptyEvent
{
    EventTarget* eventTarget = nullptr;
};

} // namespace Loom
