#pragma once

#include "ExternalTypes.h"
#include "String.h"

#include <type_traits>

namespace Loom
{

// Stands in for any module function that is missing: does nothing and answers 0, or "" for a text.
// One per signature, so every call goes through a function of its own type.
template <typename Fn>
struct DummyExtFunction;

template <typename Result, typename... Args>
struct DummyExtFunction<Result (*) (Args...)>
{
    static Result call (Args...) noexcept
    {
        if constexpr (std::is_same_v<Result, const char*>)
            return "";
        else if constexpr (! std::is_void_v<Result>)
            return Result {};
    }
};

template <typename Fn>
inline constexpr Fn dummyExtFunction = &DummyExtFunction<Fn>::call;

// One loaded (or refused) module, shared by every loader of its name. Every function is a
// do-nothing stand-in until the module's own is bound.
struct ExternalModule
{
    ExternalModule (const char* moduleName, const char* moduleDirectory);

    ExternalModule (const ExternalModule&) = delete;
    ExternalModule& operator= (const ExternalModule&) = delete;

    static constexpr Index maxNameLength = 128;
    static constexpr int supportedMajorVersion = 1;

    // Letters, digits, '_', '-' and '.', at most maxNameLength characters, never "." or "..".
    static bool isValidName (const char* name) noexcept;

    // directory + "/" + name + ".loomx/Contents/MacOS/" + name
    static String bundlePath (const char* directory, const char* name);

    enum class LoadResult
    {
        loaded,
        badInput,  // the name is not a plain identifier, or the directory doesn't resolve
        refused    // no bundle there, no entry point or getter, or an unsupported interface version
    };

    // Opens the bundle and binds the functions; anything but loaded leaves every stand-in in
    // place. A library stays open once opened.
    LoadResult load();

    bool isLoaded() const noexcept { return getter != nullptr; }

    ExtModuleFn::GetInterfaceVersion getInterfaceVersion = dummyExtFunction<ExtModuleFn::GetInterfaceVersion>;
    ExtModuleFn::CreateExternal createExternal = dummyExtFunction<ExtModuleFn::CreateExternal>;
    ExtModuleFn::DeleteExternal deleteExternal = dummyExtFunction<ExtModuleFn::DeleteExternal>;
    ExtModuleFn::Initialize initialize = dummyExtFunction<ExtModuleFn::Initialize>;
    ExtModuleFn::GetCount getNumMidiInputPorts = dummyExtFunction<ExtModuleFn::GetCount>;
    ExtModuleFn::GetCount getNumMidiOutputPorts = dummyExtFunction<ExtModuleFn::GetCount>;
    ExtModuleFn::GetCount getNumParameters = dummyExtFunction<ExtModuleFn::GetCount>;
    ExtModuleFn::GetParameterText getParameterName = dummyExtFunction<ExtModuleFn::GetParameterText>;
    ExtModuleFn::GetParameterText getParameterId = dummyExtFunction<ExtModuleFn::GetParameterText>;
    ExtModuleFn::GetParameterInfo getParameterInfo = dummyExtFunction<ExtModuleFn::GetParameterInfo>;
    ExtModuleFn::GetParameterValue getParameterValue = dummyExtFunction<ExtModuleFn::GetParameterValue>;
    ExtModuleFn::SetParameterValue setParameterValue = dummyExtFunction<ExtModuleFn::SetParameterValue>;
    ExtModuleFn::ConvertParameterValue convertToNormalizedParameterValue = dummyExtFunction<ExtModuleFn::ConvertParameterValue>;
    ExtModuleFn::ConvertParameterValue convertFromNormalizedParameterValue = dummyExtFunction<ExtModuleFn::ConvertParameterValue>;
    ExtModuleFn::ConvertParameterValue constrainParameterValue = dummyExtFunction<ExtModuleFn::ConvertParameterValue>;
    ExtModuleFn::PrepareToProcess prepareToProcess = dummyExtFunction<ExtModuleFn::PrepareToProcess>;
    ExtModuleFn::Process process = dummyExtFunction<ExtModuleFn::Process>;
    ExtModuleFn::GetCount getNumInputChannels = dummyExtFunction<ExtModuleFn::GetCount>;
    ExtModuleFn::GetCount getNumOutputChannels = dummyExtFunction<ExtModuleFn::GetCount>;
    ExtModuleFn::ProcessMidiEvent processMidiEvent = dummyExtFunction<ExtModuleFn::ProcessMidiEvent>;
    ExtModuleFn::ProcessClockEvent processClockEvent = dummyExtFunction<ExtModuleFn::ProcessClockEvent>;

    String name;
    String directory;
    ExtFunctionGetter getter = nullptr;

private:
    void bindFunctions();
};

} // namespace Loom
