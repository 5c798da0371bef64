#pragma once

#include "ExternalTypes.h"

namespace Loom
{

// The runtime's functions for external modules by name ("getInterfaceVersion",
// "scheduleClockEvent", "scheduleClockEventWithValue", "flushClockEvents",
// "flushClockEventsWithValue", "sendMidiEvent", "sendMidiEventList", "getCurrentTime",
// "sendOutlet", "log", "getPlatformInterface"); null for any other name. Their types are in
// ExtHostFn. Those taking a host handle do nothing (or answer 0) while the handle is null or
// its loader has no engine.
ExtFunction hostFunctionGetter (const char* name);

} // namespace Loom
