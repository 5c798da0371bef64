/*
 * Tests loading externals through ExternalLoaderFactory, the process-wide module cache
 * s_loadedExternals, the host function table that modules look up by name, and
 * DynamicSymbolRegistry. A loader resolves a module by name and directory, refuses unusable
 * modules, binds the module's functions and creates an instance. When loading fails, each bound
 * function is a typed dummyExtFunction, so calls still return zero or empty results. Because the
 * cache persists across tests, each test compares its size before and after an action instead of
 * expecting a fixed count.
 */
#include <loom/DynamicSymbolRegistry.h>
#include <loom/EngineCore.h>
#include <loom/ExternalLoader.h>
#include <loom/HostFunctions.h>
#include <loom/Logger.h>
#include <loom/Platform.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using LoaderPtr = std::unique_ptr<Loom::ExternalLoader>;

// A compile-time macro naming the directory that holds the test modules.
const char* const externalsDir = LOOM_TEST_EXTERNALS_DIR;

LoaderPtr makeLoader (const char* name, const char* directory = externalsDir)
{
    // The unique_ptr owns the loader, and destroying it releases the module instance.
    return LoaderPtr (ExternalLoaderFactory (nullptr, name, directory));
}

// Reads through the module's own getter what only the test module offers.
template <typename Fn>
Fn testFunction (const Loom::ExternalLoader& loader, const char* name)
{
    // The getter returns an untyped pointer; Fn must match the exported function's real signature,
    // or the call is undefined.
    return reinterpret_cast<Fn> (loader.getModule()->getter (name));
}

int liveInstances (const Loom::ExternalLoader& loader)
{
    return testFunction<int (*)()> (loader, "testLiveInstances")();
}

bool isCached (const char* name)
{
    // The cache is keyed by name alone, which is why a cached name is found again whatever
    // directory is given.
    return Loom::s_loadedExternals.count (Loom::String (name)) == 1;
}

void expectNothingLoaded (const Loom::ExternalLoader& loader)
{
    // Even a failed load leaves a module object, with every function answering zero or empty.
    ASSERT_NE (loader.getModule(), nullptr);
    EXPECT_FALSE (loader.getModule()->isLoaded());
    EXPECT_EQ (loader.getInstance(), nullptr);
    EXPECT_EQ (loader.getModule()->createExternal, Loom::dummyExtFunction<Loom::ExtModuleFn::CreateExternal>);
    EXPECT_EQ (loader.getModule()->process, Loom::dummyExtFunction<Loom::ExtModuleFn::Process>);
    EXPECT_EQ (loader.getNumParameters(), 0u);
    EXPECT_STREQ (loader.getParameterName (0), "");
}

TEST (ExternalLoader, LoadsABundleAndDrivesItsInstanceThroughTheBoundFunctions)
{
    auto loader = makeLoader ("loom_test_ext");
    ASSERT_TRUE (loader->getModule()->isLoaded());
    ASSERT_NE (loader->getInstance(), nullptr);
    EXPECT_TRUE (isCached ("loom_test_ext"));

    int major = 0, minor = 0;
    loader->getModule()->getInterfaceVersion (&major, &minor);
    EXPECT_EQ (major, 1);
    EXPECT_EQ (minor, 3);
    // Only this loader's instance is alive in the module.
    EXPECT_EQ (liveInstances (*loader), 1);

    EXPECT_EQ (loader->getNumParameters(), 2u);
    EXPECT_STREQ (loader->getParameterName (1), "mix");
    loader->setParameterValue (0, 0.5, 0.0);
    EXPECT_EQ (loader->getParameterValue (0), 0.5);

    const double in[3] { 1.0, -2.0, 4.0 };
    double out[3] {};
    const double* inputs[] { in };
    double* outputs[] { out };
    ASSERT_EQ (loader->getNumInputChannels(), 1u);
    // Each output equals its input times 0.5, the value just set on parameter 0: 1 gives 0.5, -2
    // gives -1 and 4 gives 2.
    loader->process (inputs, 1, outputs, 1, 3);
    EXPECT_EQ (out[0], 0.5);
    EXPECT_EQ (out[1], -1.0);
    EXPECT_EQ (out[2], 2.0);

    // Functions the module doesn't offer answer through typed stand-ins.
    EXPECT_EQ (loader->getModule()->getParameterId, Loom::dummyExtFunction<Loom::ExtModuleFn::GetParameterText>);
    EXPECT_STREQ (loader->getParameterId (0), "");
    EXPECT_EQ (loader->getNumMidiInputPorts(), 0u);
    // The missing normalisation function returns 0.0 rather than its input.
    EXPECT_EQ (loader->convertToNormalizedParameterValue (0, 0.7), 0.0);

    // The module outlives the loader in the cache, so its getter can still report that the
    // instance count fell to 0.
    auto* module = loader->getModule();
    loader.reset();
    EXPECT_EQ (reinterpret_cast<int (*)()> (module->getter ("testLiveInstances"))(), 0);
}

TEST (ExternalLoader, ALoadedNameIsReusedWhateverTheDirectory)
{
    auto first = makeLoader ("loom_test_ext");
    const auto cachedModules = Loom::s_loadedExternals.size();

    // The bogus directory is ignored because the name is cached. No cache entry is added, but a
    // separate instance is created, so two are live.
    auto second = makeLoader ("loom_test_ext", "/no/such/directory");
    EXPECT_EQ (second->getModule(), first->getModule());
    EXPECT_EQ (Loom::s_loadedExternals.size(), cachedModules);

    ASSERT_NE (second->getInstance(), nullptr);
    EXPECT_NE (second->getInstance(), first->getInstance());
    EXPECT_EQ (liveInstances (*first), 2);
}

TEST (ExternalLoader, BadNamesAndDirectoriesLoadNothingAndAreNotCached)
{
    // One character past the longest name allowed.
    const std::string tooLong (Loom::ExternalModule::maxNameLength + 1, 'a');
    const struct
    {
        const char* name;
        const char* directory;
    } cases[] = {
        { nullptr, externalsDir },
        { "", externalsDir },
        { ".", externalsDir },
        { "..", externalsDir },
        { "../externals/loom_test_ext", externalsDir },
        { "/tmp/loom_test_ext", externalsDir },
        { "loom test ext", externalsDir },
        { tooLong.c_str(), externalsDir },
        { "absent_module", "/no/such/directory" },
        { "absent_module", "" },
        { "absent_module", nullptr },
    };

    // Null or empty names, dot names, paths, spaces, an overlong name and a missing module in a
    // bad, empty or null directory each load nothing and add no cache entry.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name != nullptr ? c.name : "(null)");
        const auto cachedModules = Loom::s_loadedExternals.size();
        auto loader = makeLoader (c.name, c.directory);
        // The factory returns a loader even for bad input.
        ASSERT_NE (loader, nullptr);
        expectNothingLoaded (*loader);
        EXPECT_EQ (Loom::s_loadedExternals.size(), cachedModules);
    }
}

TEST (ExternalLoader, ModulesThatCantBeUsedAreRefusedAndRemembered)
{
    // No bundle of that name; a version 2 module; a module that reports no version.
    for (const char* name : { "no_such_module", "loom_test_ext_v2", "loom_test_ext_nover" })
    {
        SCOPED_TRACE (name);
        auto loader = makeLoader (name);
        expectNothingLoaded (*loader);
        // getInterfaceVersion is reset to the dummy even for the version 2 module, which does
        // offer one.
        EXPECT_EQ (loader->getModule()->getInterfaceVersion, Loom::dummyExtFunction<Loom::ExtModuleFn::GetInterfaceVersion>);
        EXPECT_TRUE (isCached (name));
    }
}

TEST (HostFunctions, AnswersItsElevenNamesAndNothingElse)
{
    for (const char* name : { "getInterfaceVersion", "scheduleClockEvent", "scheduleClockEventWithValue",
                              "flushClockEvents", "flushClockEventsWithValue", "sendMidiEvent", "sendMidiEventList",
                              "getCurrentTime", "sendOutlet", "log", "getPlatformInterface" })
        EXPECT_NE (Loom::hostFunctionGetter (name), nullptr) << name;

    // Lookup is case-sensitive, and module-side names such as createExternal are not host
    // functions.
    for (const char* name : { "", "createExternal", "GetCurrentTime", "console" })
        EXPECT_EQ (Loom::hostFunctionGetter (name), nullptr) << name;
    EXPECT_EQ (Loom::hostFunctionGetter (nullptr), nullptr);

    // minor starts at -1, so a value that was never written would fail the check for 0.
    int major = 0, minor = -1;
    reinterpret_cast<Loom::ExtHostFn::GetInterfaceVersion> (Loom::hostFunctionGetter ("getInterfaceVersion")) (&major, &minor);
    EXPECT_EQ (major, 1);
    EXPECT_EQ (minor, 0);

    Loom::PlatformInterface* platform = nullptr;
    reinterpret_cast<Loom::ExtHostFn::GetPlatformInterface> (Loom::hostFunctionGetter ("getPlatformInterface")) (&platform);
    EXPECT_EQ (platform, Loom::Platform::instance());

    // Without a handle there is no engine to reach.
    auto getCurrentTime = reinterpret_cast<Loom::ExtHostFn::GetCurrentTime> (Loom::hostFunctionGetter ("getCurrentTime"));
    EXPECT_EQ (getCurrentTime (nullptr), 0.0);
}

TEST (HostFunctions, AModuleSchedulesItsOwnClockOnTheLoadersEngine)
{
    Loom::EngineCore engine;
    // Prepared at 48000 Hz with blocks of 64 before the module can schedule anything on it.
    engine.prepareToProcess (48000.0, 64, false);

    auto loader = makeLoader ("loom_test_ext");
    // Linked before initialize and before the MIDI event, so the module's host calls reach this
    // engine.
    loader->linkedEngine = &engine;
    loader->initialize();

    const std::uint8_t noteOn[] { 0x90, 60, 100 };
    loader->processMidiEvent (0.0, 0, noteOn, 3);
    // Handling the MIDI message schedules exactly one clock event on the engine.
    ASSERT_EQ (engine.getScheduledEvents().size(), 1u);

    // Running events up to time 2.0 delivers that clock event back to the module, which records
    // its value.
    engine.processEventsUntil (2.0);
    auto lastClock = testFunction<double (*) (Loom::ExtInstance)> (*loader, "testLastClockValue");
    EXPECT_EQ (lastClock (loader->getInstance()), 60.0);
}

TEST (DynamicSymbolRegistry, HoldsTheRuntimeNamesAndBoundsNewOnes)
{
    EXPECT_EQ (Loom::DynamicSymbolRegistry::findSymbol ("ExternalLoaderFactory"),
               reinterpret_cast<void*> (&ExternalLoaderFactory));
    EXPECT_EQ (Loom::DynamicSymbolRegistry::findSymbol ("console"), static_cast<void*> (&console));
    EXPECT_EQ (Loom::DynamicSymbolRegistry::findSymbol ("nothing"), nullptr);

    int a = 0, b = 0;
    // A name of nameCapacity - 1 characters is accepted, while one of nameCapacity characters, an
    // empty name or a null name is refused.
    const std::string longest (Loom::DynamicSymbolRegistry::nameCapacity - 1, 's');
    EXPECT_TRUE (Loom::DynamicSymbolRegistry::registerSymbol (longest.c_str(), &a));
    EXPECT_EQ (Loom::DynamicSymbolRegistry::findSymbol (longest.c_str()), &a);

    const std::string tooLong (Loom::DynamicSymbolRegistry::nameCapacity, 't');
    EXPECT_FALSE (Loom::DynamicSymbolRegistry::registerSymbol (tooLong.c_str(), &b));
    EXPECT_EQ (Loom::DynamicSymbolRegistry::findSymbol (tooLong.c_str()), nullptr);
    EXPECT_FALSE (Loom::DynamicSymbolRegistry::registerSymbol ("", &b));
    EXPECT_FALSE (Loom::DynamicSymbolRegistry::registerSymbol (nullptr, &b));
}

} // namespace
