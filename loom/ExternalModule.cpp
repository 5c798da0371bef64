/*
 * Loads one external module from its bundle and fills its function slots. load checks the name,
 * resolves the directory, opens the library, hands its ext_initialize the runtime's host getter
 * and checks the interface major version. Only after all of that does it store the module's getter
 * and let bindFunctions look up every slot by name. A refused load leaves the getter null, so a
 * later call to load tries again from the start.
 */
#include "ExternalModule.h"

#include "HostFunctions.h"

#include <dlfcn.h>

#include <cstdlib>

namespace Loom
{

namespace
{

// Casts the looked-up function back to the slot's type; an unknown name leaves the do-nothing
// function of that type, so no slot is ever null.
template <typename Fn>
void bindFunction (ExtFunctionGetter getter, Fn& slot, const char* functionName)
{
    const ExtFunction found = getter (functionName);
    slot = found != nullptr ? reinterpret_cast<Fn> (found) : dummyExtFunction<Fn>;
}

// Without '/' in this set, a name stays a single component of the bundle path.
bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == '.';
}

// Absolute, with every link and "." or ".." resolved; empty when the directory doesn't exist.
String canonicalDirectory (const char* directory)
{
    if (directory == nullptr || *directory == 0)
        return {};

    // A null buffer makes realpath allocate with malloc, hence the free once the text is copied; a
    // missing directory gives null here.
    char* resolved = ::realpath (directory, nullptr);
    if (resolved == nullptr)
        return {};

    String result (resolved);
    std::free (resolved);
    return result;
}

} // namespace

ExternalModule::ExternalModule (const char* moduleName, const char* moduleDirectory)
    : name (moduleName), directory (moduleDirectory)
{
}

bool ExternalModule::isValidName (const char* text) noexcept
{
    if (text == nullptr)
        return false;

    Index length = 0;
    for (const char* c = text; *c != 0; ++c, ++length)
        if (length >= maxNameLength || ! isNameCharacter (*c))
            return false;

    // These pass the character test but would name the directory itself or its parent; an empty
    // text fails on length instead.
    const bool dotsOnly = (length == 1 && text[0] == '.') || (length == 2 && text[0] == '.' && text[1] == '.');
    return length > 0 && ! dotsOnly;
}

String ExternalModule::bundlePath (const char* bundleDirectory, const char* bundleName)
{
    // No checks here, since load validates both parts first. Example: "/a" and "osc" give
    // "/a/osc.loomx/Contents/MacOS/osc".
    String path (bundleDirectory);
    path.append ("/");
    path.append (bundleName);
    path.append (".loomx/Contents/MacOS/");
    path.append (bundleName);
    return path;
}

ExternalModule::LoadResult ExternalModule::load()
{
    if (isLoaded())
        return LoadResult::loaded;

    if (! isValidName (name.c_str()))
        return LoadResult::badInput;

    const String resolvedDirectory = canonicalDirectory (directory.c_str());
    if (resolvedDirectory.empty())
        return LoadResult::badInput;

    const String path = bundlePath (resolvedDirectory.c_str(), name.c_str());
    // Never closed: once its code has run, the module may keep what it was given.
    void* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return LoadResult::refused;

    void* entry = ::dlsym (library, "ext_initialize");
    if (entry == nullptr)
        return LoadResult::refused;

    const auto initializeModule = reinterpret_cast<ExtInitializeFunction> (entry);
    // The module receives the host getter here and answers with its own; null means it offers no
    // functions.
    const ExtFunctionGetter moduleGetter = initializeModule (hostFunctionGetter);
    if (moduleGetter == nullptr)
        return LoadResult::refused;

    // Zero until the module says otherwise, so a module without a version is refused.
    int major = 0;
    int minor = 0;
    ExtModuleFn::GetInterfaceVersion version = nullptr;
    bindFunction (moduleGetter, version, "getInterfaceVersion");
    // Read through a local slot, so a refused module keeps every member slot on its do-nothing
    // function; any minor version is accepted.
    version (&major, &minor);
    if (major != supportedMajorVersion)
        return LoadResult::refused;

    // Setting the getter is what makes isLoaded true, so it comes after every check.
    getter = moduleGetter;
    bindFunctions();
    return LoadResult::loaded;
}

void ExternalModule::bindFunctions()
{
    bindFunction (getter, getInterfaceVersion, "getInterfaceVersion");
    bindFunction (getter, createExternal, "createExternal");
    bindFunction (getter, deleteExternal, "deleteExternal");
    bindFunction (getter, initialize, "initialize");
    bindFunction (getter, getNumMidiInputPorts, "getNumMidiInputPorts");
    bindFunction (getter, getNumMidiOutputPorts, "getNumMidiOutputPorts");
    bindFunction (getter, getNumParameters, "getNumParameters");
    bindFunction (getter, getParameterName, "getParameterName");
    bindFunction (getter, getParameterId, "getParameterId");
    bindFunction (getter, getParameterInfo, "getParameterInfo");
    bindFunction (getter, getParameterValue, "getParameterValue");
    bindFunction (getter, setParameterValue, "setParameterValue");
    bindFunction (getter, convertToNormalizedParameterValue, "convertToNormalizedParameterValue");
    bindFunction (getter, convertFromNormalizedParameterValue, "convertFromNormalizedParameterValue");
    bindFunction (getter, constrainParameterValue, "constrainParameterValue");
    bindFunction (getter, prepareToProcess, "prepareToProcess");
    bindFunction (getter, process, "process");
    bindFunction (getter, getNumInputChannels, "getNumInputChannels");
    bindFunction (getter, getNumOutputChannels, "getNumOutputChannels");
    bindFunction (getter, processMidiEvent, "processMidiEvent");
    bindFunction (getter, processClockEvent, "processClockEvent");
}

} // namespace Loom
