#include "Platform.h"

namespace Loom
{

// Both are constant-initialised: no allocation and no ordering trouble between static initialisers.
constinit PlatformInterfaceStdLib platformInstance;
constinit PlatformInterface* Platform::current = &platformInstance;

} // namespace Loom
