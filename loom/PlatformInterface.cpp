#include "PlatformInterface.h"

namespace Loom
{

void PlatformInterface::reportListIndexError()
{
    // One claim per process, even when two threads hit a bad position at once.
    if (! listIndexErrorReported.exchange (true, std::memory_order_relaxed))
        printErrorMessage ("list index out of range");
}

} // namespace Loom
