/*
 * Wraps an instance made by a shared, dynamically loaded ExternalModule behind the ExternalBase
 * operations. Modules are cached by name in a process-wide table under a mutex.
 * ExternalLoaderFactory, registered by name in DynamicSymbolRegistry during static initialisation
 * together with console, finds or loads the module and builds a loader. The loader creates its own
 * instance, and each of its methods forwards through call to the matching module function.
 */
#include "ExternalLoader.h"

#include "DynamicSymbolRegistry.h"
#include "Logger.h"

#include <mutex>
#include <utility>

namespace Loom
{

namespace
{

ExternalModuleTable makeModuleTable()
{
    ExternalModuleTable table;
    // Lets the table hold on average one module per bucket before it rehashes.
    table.max_load_factor (1.0f);
    return table;
}

// Patchers may be built on more than one thread.
std::mutex loadedExternalsLock;

} // namespace

// This file only ever adds entries, so each cached module stays alive as long as the table does.
ExternalModuleTable s_loadedExternals = makeModuleTable();

// The raw pointer serves the forwarding calls, while moduleShare keeps the module alive for the
// loader's lifetime. No instance is created for a null or unloaded module.
ExternalLoader::ExternalLoader (std::shared_ptr<ExternalModule> sharedModule)
    : module (sharedModule.get()), moduleShare (std::move (sharedModule))
{
    if (module != nullptr && module->isLoaded())
        module->createExternal (&instance);
}

ExternalLoader::~ExternalLoader()
{
    if (instance != nullptr)
        module->deleteExternal (instance);
}

// The loader passes itself as the host handle, so the module can refer back to this loader.
void ExternalLoader::initialize()
{
    call (&ExternalModule::initialize, static_cast<HostHandle> (this));
}

ParameterIndex ExternalLoader::getNumParameters() const
{
    return call (&ExternalModule::getNumParameters);
}

const char* ExternalLoader::getParameterName (ParameterIndex index) const
{
    // A null name from the module becomes an empty string, so callers always receive a readable C
    // string.
    const char* text = call (&ExternalModule::getParameterName, index);
    return text != nullptr ? text : "";
}

const char* ExternalLoader::getParameterId (ParameterIndex index) const
{
    const char* text = call (&ExternalModule::getParameterId, index);
    return text != nullptr ? text : "";
}

void ExternalLoader::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    if (info != nullptr)
        call (&ExternalModule::getParameterInfo, index, info);
}

ParameterValue ExternalLoader::getParameterValue (ParameterIndex index)
{
    return call (&ExternalModule::getParameterValue, index);
}

void ExternalLoader::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    call (&ExternalModule::setParameterValue, index, value, time);
}

ParameterValue ExternalLoader::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return call (&ExternalModule::convertToNormalizedParameterValue, index, value);
}

ParameterValue ExternalLoader::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return call (&ExternalModule::convertFromNormalizedParameterValue, index, normalizedValue);
}

ParameterValue ExternalLoader::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return call (&ExternalModule::constrainParameterValue, index, value);
}

Index ExternalLoader::getNumMidiInputPorts() const
{
    return call (&ExternalModule::getNumMidiInputPorts);
}

Index ExternalLoader::getNumMidiOutputPorts() const
{
    return call (&ExternalModule::getNumMidiOutputPorts);
}

Index ExternalLoader::getNumInputChannels() const
{
    return call (&ExternalModule::getNumInputChannels);
}

Index ExternalLoader::getNumOutputChannels() const
{
    return call (&ExternalModule::getNumOutputChannels);
}

void ExternalLoader::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    call (&ExternalModule::prepareToProcess, sampleRate, maxBlockSize, force);
}

void ExternalLoader::process (const SampleValue* const* inputs, Index numInputs,
                              SampleValue* const* outputs, Index numOutputs, Index frames)
{
    call (&ExternalModule::process, inputs, numInputs, outputs, numOutputs, frames);
}

void ExternalLoader::processMidiEvent (MillisecondTime time, MidiPort port, const std::uint8_t* data, Index length)
{
    call (&ExternalModule::processMidiEvent, time, port, data, length);
}

void ExternalLoader::processClockEvent (MillisecondTime time, ClockIndex clockIndex, bool hasValue, ParameterValue value)
{
    call (&ExternalModule::processClockEvent, time, clockIndex, hasValue, value);
}

namespace
{

std::shared_ptr<ExternalModule> findOrLoadModule (const char* name, const char* directory)
{
    // Bad input is never entered, so it can't stand in for a module that loads later.
    if (! ExternalModule::isValidName (name))
        return std::make_shared<ExternalModule> (nullptr, nullptr);

    // The lock covers both the lookup and the load, so two threads asking for the same name load
    // it only once.
    const std::lock_guard<std::mutex> lock (loadedExternalsLock);

    const String key (name);
    if (auto found = s_loadedExternals.find (key); found != s_loadedExternals.end())
        return found->second;

    auto module = std::make_shared<ExternalModule> (name, directory);
    // Only badInput is left out of the cache. A module that fails for any other reason is cached,
    // and later requests for that name get the same failed module without a retry.
    if (module->load() != ExternalModule::LoadResult::badInput)
        s_loadedExternals.emplace (key, module);

    return module;
}

// The names modules may look up, entered when the runtime is loaded.
bool registerRuntimeSymbols()
{
    // The factory's function pointer is stored as a plain void* so that modules can find it by
    // name.
    const bool factory = DynamicSymbolRegistry::registerSymbol ("ExternalLoaderFactory",
                                                                reinterpret_cast<void*> (&ExternalLoaderFactory));
    const bool logger = DynamicSymbolRegistry::registerSymbol ("console", static_cast<void*> (&console));
    return factory && logger;
}

} // namespace

const bool runtimeSymbolsRegistered = registerRuntimeSymbols();

} // namespace Loom

// Declared outside the namespace so modules can look it up by its plain name. The caller owns the
// returned loader. Example: two calls with the same valid name share one module but each get their
// own instance.
Loom::ExternalLoader* ExternalLoaderFactory (void*, const char* name, const char* directory)
{
    return new Loom::ExternalLoader (Loom::findOrLoadModule (name, directory));
}
