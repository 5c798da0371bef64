#include "Platform.h"

namespace Loom
{

// Constant-initialised: no allocation and no ordering trouble between static initialisers.
constinit PlatformInterfaceStdLib platformInstance;

} // namespace Loom
