#pragma once

#include "PlatformInterfaceStdLib.h"

namespace Loom
{

// The process-wide platform object, constant-initialised so it is usable from any static initialiser.
extern PlatformInterfaceStdLib platformInstance;

class Platform
{
public:
    // Every platform call of the runtime and the patch goes through this pointer.
    static PlatformInterface* instance() noexcept { return &platformInstance; }
};

} // namespace Loom
