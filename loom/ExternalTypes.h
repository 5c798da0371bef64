#pragma once

#include "LogLevel.h"
#include "ParameterInfo.h"
#include "Types.h"

namespace Loom
{

template <typename T>
class listbase;
class PlatformInterface;

// The binary face between the runtime and an external module. Functions travel as ExtFunction
// and are cast back to their own type by name; a module exports only "ext_initialize".
using ExtFunction = void (*)();
using ExtFunctionGetter = ExtFunction (*) (const char* name);
using ExtInitializeFunction = ExtFunctionGetter (*) (ExtFunctionGetter hostGetter);

using ExtInstance = void*;  // what the module's createExternal made
using HostHandle = void*;   // the loader, as the module's initialize received it

// A module's functions, by the name each is asked for.
namespace ExtModuleFn
{
    using GetInterfaceVersion = void (*) (int* major, int* minor);
    using CreateExternal = void (*) (ExtInstance* instance);
    using DeleteExternal = void (*) (ExtInstance instance);
    using Initialize = void (*) (ExtInstance instance, HostHandle host);
    using GetCount = Index (*) (ExtInstance instance);
    using GetParameterText = const char* (*) (ExtInstance instance, ParameterIndex index);
    using GetParameterInfo = void (*) (ExtInstance instance, ParameterIndex index, ParameterInfo* info);
    using GetParameterValue = ParameterValue (*) (ExtInstance instance, ParameterIndex index);
    using SetParameterValue = void (*) (ExtInstance instance, ParameterIndex index, ParameterValue value, MillisecondTime time);
    using ConvertParameterValue = ParameterValue (*) (ExtInstance instance, ParameterIndex index, ParameterValue value);
    using PrepareToProcess = void (*) (ExtInstance instance, SampleRate sampleRate, Index maxBlockSize, bool force);
    using Process = void (*) (ExtInstance instance, const SampleValue* const* inputs, Index numInputs,
                              SampleValue* const* outputs, Index numOutputs, Index frames);
    using ProcessMidiEvent = void (*) (ExtInstance instance, MillisecondTime time, MidiPort port,
                                       const std::uint8_t* data, Index length);
    using ProcessClockEvent = void (*) (ExtInstance instance, MillisecondTime time, ClockIndex clockIndex,
                                        bool hasValue, ParameterValue value);
} // namespace ExtModuleFn

// The functions the runtime offers a module, by the name each is asked for.
namespace ExtHostFn
{
    using GetInterfaceVersion = void (*) (int* major, int* minor);
    using ScheduleClockEvent = void (*) (HostHandle host, ClockIndex clockIndex, MillisecondTime time);
    using ScheduleClockEventWithValue = void (*) (HostHandle host, ClockIndex clockIndex, MillisecondTime time, ParameterValue value);
    using FlushClockEvents = void (*) (HostHandle host, ClockIndex clockIndex, bool execute);
    using FlushClockEventsWithValue = void (*) (HostHandle host, ClockIndex clockIndex, ParameterValue value, bool execute);
    using SendMidiEvent = void (*) (HostHandle host, MidiPort port, int status, int data1, int data2, MillisecondTime time);
    using SendMidiEventList = void (*) (HostHandle host, MidiPort port, const listbase<double>* bytes, MillisecondTime time);
    using GetCurrentTime = MillisecondTime (*) (HostHandle host);
    using SendOutlet = void (*) (HostHandle host, void* unused, Index outletIndex, ParameterValue value, SampleOffset sampleOffset);
    using Log = void (*) (LogLevel level, const char* text);
    using GetPlatformInterface = void (*) (PlatformInterface** platform);
} // namespace ExtHostFn

} // namespace Loom
