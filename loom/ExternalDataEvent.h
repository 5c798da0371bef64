#pragma once

#include "DataType.h"
#include "String.h"
#include "Types.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Loom
{

// A request from the owner to attach external memory to a named data reference, or to
// release it; the engine takes it at the start of a block.
struct ExternalDataEvent
{
    enum Type : std::int32_t
    {
        Set = 1,
        Release = 2
    };

    // Hands data back to its owner once the runtime no longer uses it: (name, data).
    using ReleaseCallback = std::function<void (const char* name, char* data)>;

    // The name of the data reference the request is for.
    std::shared_ptr<const String> dataRef;
    char* data = nullptr;
    Index size = 0;
    DataType dataType;
    std::int32_t type = 0;
    ReleaseCallback releaseCallback;
};

} // namespace Loom
