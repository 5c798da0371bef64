#pragma once

#include "ExternalBase.h"
#include "ExternalModule.h"
#include "StringHasher.h"

#include <memory>
#include <unordered_map>

namespace Loom
{

// One external instance made by a module, driven like any object of a patcher. Every call goes
// to the module's function of the same name with the instance first; without an instance
// (a module that wasn't loaded, or made none) calls answer 0 or "" and reach no module code.
class ExternalLoader : public ExternalBase
{
public:
    // Takes a share of the module and asks it for an instance.
    explicit ExternalLoader (std::shared_ptr<ExternalModule> module);

    // Hands the instance back to the module's deleteExternal.
    ~ExternalLoader() override;

    ExternalLoader (const ExternalLoader&) = delete;
    ExternalLoader& operator= (const ExternalLoader&) = delete;

    // Gives the module this loader as the handle its host functions take.
    void initialize() override;

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    Index getNumMidiInputPorts() const override;
    Index getNumMidiOutputPorts() const override;
    Index getNumInputChannels() const override;
    Index getNumOutputChannels() const override;

    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void processMidiEvent (MillisecondTime time, MidiPort port, const std::uint8_t* data, Index length) override;
    void processClockEvent (MillisecondTime time, ClockIndex clockIndex, bool hasValue, ParameterValue value) override;

    ExternalModule* getModule() const noexcept { return module; }
    ExtInstance getInstance() const noexcept { return instance; }

private:
    // The module's function in the slot, or its stand-in while there is no instance.
    template <typename Fn, typename... Args>
    auto call (Fn ExternalModule::* slot, Args... args) const
    {
        const Fn function = instance != nullptr ? module->*slot : dummyExtFunction<Fn>;
        return function (instance, args...);
    }

    ExternalModule* module = nullptr;
    std::shared_ptr<ExternalModule> moduleShare;
    ExtInstance instance = nullptr;
};

// Modules by name, each opened at most once per process; kept until exit.
using ExternalModuleTable = std::unordered_map<String, std::shared_ptr<ExternalModule>, StringHasher>;
extern ExternalModuleTable s_loadedExternals;

// True once "ExternalLoaderFactory" and "console" are in the symbol registry (done at load time).
extern const bool runtimeSymbolsRegistered;

} // namespace Loom

// Opens (or reuses) the module named `name` in the bundle under `directory` and makes a loader
// for one new instance of it; the caller owns the loader. A name that isn't a plain identifier
// is never entered in the table and gives a loader without an instance. The context is unused.
Loom::ExternalLoader* ExternalLoaderFactory (void* context, const char* name, const char* directory);
