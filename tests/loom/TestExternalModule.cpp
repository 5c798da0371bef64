// A small external module for the loader tests: two parameters, one input, one output that is
// the input times the first parameter, and a MIDI note that schedules a clock through the host.

#include <loom/ExternalTypes.h>

#include <cstring>

#ifndef TEST_EXT_MAJOR
// A build can define another major version so the loader's version check can be exercised.
#define TEST_EXT_MAJOR 1
#endif

namespace
{

using namespace Loom;

// Gain starts at 1.0, so output equals input until changed. lastClockValue stays -1 until clock 3
// arrives carrying a value.
struct Instance
{
    HostHandle host = nullptr;
    double parameters[2] { 1.0, 0.0 };
    double lastClockValue = -1.0;
};

// Set by ext_initialize; processMidiEvent calls it, so the entry point must run before any MIDI
// arrives.
ExtFunctionGetter hostGetter = nullptr;
// Rises on each create and falls on each delete, and is read back through testLiveInstances.
int liveInstances = 0;

Instance& self (ExtInstance instance) { return *static_cast<Instance*> (instance); }

#ifndef TEST_EXT_NO_VERSION
// When TEST_EXT_NO_VERSION is defined, this function and its table entry vanish, so the lookup
// returns null for it.
void getInterfaceVersion (int* major, int* minor)
{
    *major = TEST_EXT_MAJOR;
    *minor = 3;
}
#endif

void createExternal (ExtInstance* instance)
{
    *instance = new Instance;
    ++liveInstances;
}

void deleteExternal (ExtInstance instance)
{
    delete static_cast<Instance*> (instance);
    --liveInstances;
}

void initialize (ExtInstance instance, HostHandle host) { self (instance).host = host; }

Index getNumParameters (ExtInstance) { return 2; }
Index getNumChannels (ExtInstance) { return 1; }

// Every index other than 0 is named "mix".
const char* getParameterName (ExtInstance, ParameterIndex index) { return index == 0 ? "gain" : "mix"; }

ParameterValue getParameterValue (ExtInstance instance, ParameterIndex index)
{
    return index < 2 ? self (instance).parameters[index] : 0.0;
}

void setParameterValue (ExtInstance instance, ParameterIndex index, ParameterValue value, MillisecondTime)
{
    if (index < 2)
        self (instance).parameters[index] = value;
}

void process (ExtInstance instance, const SampleValue* const* inputs, Index numInputs,
              SampleValue* const* outputs, Index numOutputs, Index frames)
{
    // Without at least one input and one output, nothing is written.
    if (numInputs < 1 || numOutputs < 1)
        return;
    // Each sample is scaled by the gain, so input 0.5 at gain 2.0 gives 1.0. The mix parameter
    // plays no part.
    for (Index i = 0; i < frames; ++i)
        outputs[0][i] = inputs[0][i] * self (instance).parameters[0];
}

// Schedules clock 3 one ms later, carrying the note number.
void processMidiEvent (ExtInstance instance, MillisecondTime time, MidiPort, const std::uint8_t* data, Index length)
{
    // The host function is looked up on every event and may come back null.
    auto schedule = reinterpret_cast<ExtHostFn::ScheduleClockEventWithValue> (hostGetter ("scheduleClockEventWithValue"));
    // The note number is data[1], so events shorter than two bytes schedule nothing.
    if (length >= 2 && schedule != nullptr)
        schedule (self (instance).host, 3, time + 1.0, data[1]);
}

void processClockEvent (ExtInstance instance, MillisecondTime, ClockIndex clockIndex, bool hasValue, ParameterValue value)
{
    // Only clock 3 carrying a value is kept; other clocks are ignored.
    if (clockIndex == 3 && hasValue)
        self (instance).lastClockValue = value;
}

// Test-only reads of what the module holds.
int countLiveInstances() { return liveInstances; }
double lastClockValue (ExtInstance instance) { return self (instance).lastClockValue; }

// Casts any function pointer to the common ExtFunction type, so callers must cast it back to the
// exact signature before calling.
template <typename Fn>
ExtFunction erased (Fn function) { return reinterpret_cast<ExtFunction> (function); }

// Does a linear name search over the table and returns null for unknown names. Both channel-count
// names share getNumChannels, giving one channel each.
ExtFunction moduleGetter (const char* name)
{
    struct Entry { const char* name; ExtFunction function; };
    static const Entry entries[] = {
#ifndef TEST_EXT_NO_VERSION
        { "getInterfaceVersion", erased<ExtModuleFn::GetInterfaceVersion> (&getInterfaceVersion) },
#endif
        { "createExternal", erased<ExtModuleFn::CreateExternal> (&createExternal) },
        { "deleteExternal", erased<ExtModuleFn::DeleteExternal> (&deleteExternal) },
        { "initialize", erased<ExtModuleFn::Initialize> (&initialize) },
        { "getNumParameters", erased<ExtModuleFn::GetCount> (&getNumParameters) },
        { "getParameterName", erased<ExtModuleFn::GetParameterText> (&getParameterName) },
        { "getParameterValue", erased<ExtModuleFn::GetParameterValue> (&getParameterValue) },
        { "setParameterValue", erased<ExtModuleFn::SetParameterValue> (&setParameterValue) },
        { "process", erased<ExtModuleFn::Process> (&process) },
        { "getNumInputChannels", erased<ExtModuleFn::GetCount> (&getNumChannels) },
        { "getNumOutputChannels", erased<ExtModuleFn::GetCount> (&getNumChannels) },
        { "processMidiEvent", erased<ExtModuleFn::ProcessMidiEvent> (&processMidiEvent) },
        { "processClockEvent", erased<ExtModuleFn::ProcessClockEvent> (&processClockEvent) },
        { "testLiveInstances", erased<int (*)()> (&countLiveInstances) },
        { "testLastClockValue", erased<double (*) (ExtInstance)> (&lastClockValue) },
    };

    for (const auto& entry : entries)
        if (std::strcmp (entry.name, name) == 0)
            return entry.function;
    return nullptr;
}

} // namespace

// C linkage and default visibility keep this entry findable under its plain name. It saves the
// host's getter, then returns the module's own.
extern "C" __attribute__ ((visibility ("default"))) ExtFunctionGetter ext_initialize (ExtFunctionGetter host)
{
    hostGetter = host;
    return &moduleGetter;
}
