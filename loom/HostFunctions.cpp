/*
 * The runtime's side of the module interface: a fixed table of names and type-erased functions
 * that hostFunctionGetter searches. Each function taking a host handle treats it as the
 * ExternalLoader the module was given, reaches the engine through that loader and forwards the
 * call. A null handle or a loader without an engine makes the call do nothing or answer 0. log and
 * getPlatformInterface take no handle and go to the global console and the platform instance.
 */
#include "HostFunctions.h"

#include "EngineInterface.h"
#include "ExternalLoader.h"
#include "Logger.h"
#include "Platform.h"

#include <cstring>

namespace Loom
{

namespace
{

ExternalLoader* loaderOf (HostHandle host) noexcept
{
    // Assumes the handle is the loader pointer that ExternalLoader::initialize gave the module.
    return static_cast<ExternalLoader*> (host);
}

EngineInterface* engineOf (HostHandle host)
{
    return host != nullptr ? loaderOf (host)->getEngine() : nullptr;
}

EventTarget* targetOf (HostHandle host) noexcept
{
    // The loader is its own event target, so clock events are scheduled and flushed for the
    // instance that asked.
    return loaderOf (host);
}

void getInterfaceVersion (int* major, int* minor)
{
    // Null out-pointers are skipped; this reports version 1.0.
    if (major != nullptr)
        *major = 1;
    if (minor != nullptr)
        *minor = 0;
}

void scheduleClockEvent (HostHandle host, ClockIndex clockIndex, MillisecondTime time)
{
    if (auto* engine = engineOf (host))
        engine->scheduleClockEvent (targetOf (host), clockIndex, time);
}

void scheduleClockEventWithValue (HostHandle host, ClockIndex clockIndex, MillisecondTime time, ParameterValue value)
{
    if (auto* engine = engineOf (host))
        engine->scheduleClockEventWithValue (targetOf (host), clockIndex, time, value);
}

void flushClockEvents (HostHandle host, ClockIndex clockIndex, bool execute)
{
    if (auto* engine = engineOf (host))
        engine->flushClockEvents (targetOf (host), clockIndex, execute);
}

void flushClockEventsWithValue (HostHandle host, ClockIndex clockIndex, ParameterValue value, bool execute)
{
    if (auto* engine = engineOf (host))
        engine->flushClockEventsWithValue (targetOf (host), clockIndex, value, execute);
}

void sendMidiEvent (HostHandle host, MidiPort port, int status, int data1, int data2, MillisecondTime time)
{
    // MIDI goes to the engine's port without naming the loader as sender.
    if (auto* engine = engineOf (host))
        engine->sendMidiEvent (port, status, data1, data2, time);
}

void sendMidiEventList (HostHandle host, MidiPort port, const listbase<double>* bytes, MillisecondTime time)
{
    // A null list is ignored.
    if (auto* engine = engineOf (host); engine != nullptr && bytes != nullptr)
        engine->sendMidiEventList (port, *bytes, time);
}

MillisecondTime getCurrentTime (HostHandle host)
{
    auto* engine = engineOf (host);
    return engine != nullptr ? engine->getCurrentTime() : 0.0;
}

// The untyped pointer is ignored; the loader is passed as the sending object.
void sendOutlet (HostHandle host, void*, Index outletIndex, ParameterValue value, SampleOffset sampleOffset)
{
    if (auto* engine = engineOf (host))
        engine->sendOutlet (loaderOf (host), outletIndex, value, sampleOffset);
}

void logText (LogLevel level, const char* text)
{
    // Needs no handle; a null text is logged as empty.
    if (console != nullptr)
        console->log (level, text != nullptr ? text : "");
}

void getPlatformInterface (PlatformInterface** platform)
{
    if (platform != nullptr)
        *platform = Platform::instance();
}

struct HostFunction
{
    const char* name;
    ExtFunction function;
};

// The explicit type argument makes the compiler check each function against its ExtHostFn type,
// since the module casts it back by name alone.
template <typename Fn>
ExtFunction erased (Fn function) noexcept
{
    return reinterpret_cast<ExtFunction> (function);
}

const HostFunction hostFunctions[] = {
    { "getInterfaceVersion",         erased<ExtHostFn::GetInterfaceVersion> (&getInterfaceVersion) },
    { "scheduleClockEvent",          erased<ExtHostFn::ScheduleClockEvent> (&scheduleClockEvent) },
    { "scheduleClockEventWithValue", erased<ExtHostFn::ScheduleClockEventWithValue> (&scheduleClockEventWithValue) },
    { "flushClockEvents",            erased<ExtHostFn::FlushClockEvents> (&flushClockEvents) },
    { "flushClockEventsWithValue",   erased<ExtHostFn::FlushClockEventsWithValue> (&flushClockEventsWithValue) },
    { "sendMidiEvent",               erased<ExtHostFn::SendMidiEvent> (&sendMidiEvent) },
    { "sendMidiEventList",           erased<ExtHostFn::SendMidiEventList> (&sendMidiEventList) },
    { "getCurrentTime",              erased<ExtHostFn::GetCurrentTime> (&getCurrentTime) },
    { "sendOutlet",                  erased<ExtHostFn::SendOutlet> (&sendOutlet) },
    { "log",                         erased<ExtHostFn::Log> (&logText) },
    { "getPlatformInterface",        erased<ExtHostFn::GetPlatformInterface> (&getPlatformInterface) },
};

} // namespace

ExtFunction hostFunctionGetter (const char* name)
{
    if (name == nullptr)
        return nullptr;

    // A linear search over the table; an unknown or null name gives null.
    for (const auto& entry : hostFunctions)
        if (std::strcmp (entry.name, name) == 0)
            return entry.function;

    return nullptr;
}

} // namespace Loom
