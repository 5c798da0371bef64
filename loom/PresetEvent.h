/*
 * Declares the event that carries a preset between patcher and host, with an optional callback
 * that receives a PatcherState.
 */
#pragma once

#include "Types.h"

#include <functional>
#include <memory>
#include <utility>

namespace Loom
{

class PatcherState;

// A preset to apply, a request for one, or a notice about preset handling.
// Copies share the preset; a moved-from event is left Invalid, without preset or callback.
class PresetEvent
{
public:
    enum Type : std::int32_t
    {
        Invalid = -1,
        Set = 0,
        Touched = 1,
        Get = 2,
        SettingBegin = 3,
        SettingEnd = 4
    };

    using Callback = std::function<void (std::shared_ptr<PatcherState>)>;

    // A default event has time 0, type Set and neither a preset nor a callback.
    PresetEvent() = default;

    PresetEvent (MillisecondTime eventTime, Type eventType,
                 std::shared_ptr<PatcherState> presetState = {}, Callback presetCallback = {})
        : time (eventTime), type (eventType), preset (std::move (presetState)), callback (std::move (presetCallback))
    {
    }

    PresetEvent (const PresetEvent&) = default;
    PresetEvent& operator= (const PresetEvent&) = default;

    // Time is copied, while type is reset to Invalid. The callback is swapped for an empty one
    // rather than left in std::function's unspecified moved-from state.
    PresetEvent (PresetEvent&& other) noexcept
        : time (other.time),
          type (std::exchange (other.type, Invalid)),
          preset (std::move (other.preset)),
          callback (std::exchange (other.callback, Callback {}))
    {
    }

    // Self-move is skipped; otherwise the other event would be reset to Invalid while it is also
    // the target.
    PresetEvent& operator= (PresetEvent&& other) noexcept
    {
        if (this != &other)
        {
            time = other.time;
            type = std::exchange (other.type, Invalid);
            preset = std::move (other.preset);
            callback = std::exchange (other.callback, Callback {});
        }
        return *this;
    }

    ~PresetEvent() = default;

    MillisecondTime time = 0.0;
    Type type = Set;
    std::shared_ptr<PatcherState> preset;
    Callback callback;
};

} // namespace Loom
