/*
 * Implements the shared state-test helpers and installs a gtest global environment. For the whole
 * run it points HOME and KESH_TEST_DATA_DIR at a fresh temporary folder and restores both
 * afterwards. The blob helpers go through getStateInformation and setStateInformation, the
 * parameter helpers use the APVTS in real units, and allValuesSane checks each parameter's raw
 * value against its range.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace stateTest
{
namespace
{
// Set in SetUp and read by runRoot and testDataDir; it stays empty until the environment has run.
juce::File root;

class PrivateFolders : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // CTest may run several of these processes at once; each needs a folder of its own.
        const auto name = "tavrinel-state-tests-" + juce::String (::getpid()) + "-"
                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        // The pid and random suffix must give a folder that does not exist yet; an existing one
        // would be shared with another run.
        ASSERT_FALSE (root.exists());
        ASSERT_TRUE (root.createDirectory());
        ASSERT_TRUE (testDataDir().createDirectory());
        // The previous values are saved before being overwritten, so TearDown can put them back,
        // or unset them if they were absent.
        remember ("HOME", oldHome);
        remember ("KESH_TEST_DATA_DIR", oldDataDir);
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("KESH_TEST_DATA_DIR", testDataDir().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        putBack ("HOME", oldHome);
        putBack ("KESH_TEST_DATA_DIR", oldDataDir);
        root.deleteRecursively();
    }

private:
    std::optional<std::string> oldHome, oldDataDir;

    static void remember (const char* name, std::optional<std::string>& slot)
    {
        if (const char* value = std::getenv (name))
            slot = value;
    }

    static void putBack (const char* name, const std::optional<std::string>& slot)
    {
        if (slot.has_value())
            ::setenv (name, slot->c_str(), 1);
        else
            ::unsetenv (name);
    }
};

// Registering during static initialisation hands the environment to gtest, which runs it around
// every test in the binary.
[[maybe_unused]] auto* const privateFolders = ::testing::AddGlobalTestEnvironment (new PrivateFolders);
} // namespace

juce::File runRoot() { return root; }
juce::File testDataDir() { return root.getChildFile ("data"); }

juce::MemoryBlock blobOf (TavrinelProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (TavrinelProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock currentForm (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    out.write ("TAV2", 4);
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock fromHex (const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return block;
}

void setValue (TavrinelProcessor& processor, const char* id, float value)
{
    auto* param = processor.apvts.getParameter (id);
    // The value is given in the parameter's own units and converted to 0..1, then applied the way
    // a host edit would be.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float valueOf (TavrinelProcessor& processor, const char* id)
{
    // Reads the raw atomic value, which is in real units, not normalised.
    return processor.apvts.getRawParameterValue (id)->load();
}

bool allValuesSane (TavrinelProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float value = processor.apvts.getRawParameterValue (param->getParameterID())->load();
        const auto& range = param->getNormalisableRange();

        // isfinite is checked first, because every comparison with NaN is false and the range test
        // alone would let NaN through.
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return false;
    }

    return true;
}
} // namespace stateTest
