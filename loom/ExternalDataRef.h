#pragma once

#include "String.h"
#include "Types.h"

#include <functional>

namespace Loom
{

class DataRef;

// Hands external data back to its owner once the runtime no longer uses it: (name, data).
using ExternalDataReleaseCallback = std::function<void (const char*, char*)>;

// The engine's binding of one named data reference to memory its owner supplies. It outlives
// patcher replacements: a new patcher's reference of the same name takes the binding over.
struct ExternalDataRef
{
    DataRefIndex dataRefIndex = -1;
    DataRef* dataRef = nullptr;        // cleared during a replacement until re-bound
    String name;
    String secondText;
    String typeTag;
    char* externalData = nullptr;      // not owned
    ExternalDataReleaseCallback releaseCallback;
};

} // namespace Loom
