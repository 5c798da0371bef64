#pragma once

#include <cstdint>

namespace Loom
{

class ParameterEventInterfaceImpl;

// A request to the audio thread to start or stop serving an asynchronous interface. It does
// not own the interface.
struct ServiceNotification
{
    enum Type : std::int32_t
    {
        Add = 1,
        Remove = 2   // also deactivates the interface
    };

    std::int32_t type = 0;
    ParameterEventInterfaceImpl* interface = nullptr;
};

} // namespace Loom
