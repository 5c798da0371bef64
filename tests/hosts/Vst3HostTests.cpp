// The built VST3 bundle through JUCE's own VST3 hosting, as a host would load it.
#include "Vst3Loading.h"
#include "support/CrowdedXml.h"
#include "support/StateMutations.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>

using namespace stateMutations;

namespace
{
// Scans the bundle the way a host's plug-in scanner does and expects exactly one description,
// whose fields come from the built plug-in rather than from loading an instance.
TEST (Vst3Host, DescribesThePlugin)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVRINEL_VST3_PATH);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Tavrinel");
    EXPECT_EQ (found[0]->manufacturerName, "Keshware");
    EXPECT_EQ (found[0]->version, "1.5.0");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->category, "Fx|Distortion"); // what a host's plug-in browser files it under
}

// The order of names is the host-visible parameter order, so the indices used by the later tests
// (3 for Input Gain, 5 for Effect Amount) depend on it.
TEST (Vst3Host, ShowsTheTenParametersByName)
{
    auto plugin = loadTavrinel (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const char* names[] = { "Automatic Gain Compensation", "Link", "Bypass", "Input Gain", "Output Gain",
                            "Effect Amount", "Oversampling", "Clip", "Clip Mode", "Clip Softness" };
    // VST3 adds no parameters of its own here: the bypass is one of ours.
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]);
    // A freshly loaded instance shows Effect Amount as 0%, which is the value the refusal checks
    // further down expect to stay untouched.
    EXPECT_EQ (params[5]->getText (params[5]->getValue(), 16), "0%");
}

TEST (Vst3Host, ProcessesBlocksAtSeveralRatesAndSizes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 64, 512, 1024 })
        {
            // Each of the twelve rate and block combinations gets a fresh instance, so a failure
            // names the combination that caused it.
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            auto plugin = loadTavrinel (rate, block);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, block);
            // About a tenth of a second of audio; at 48000 Hz with blocks of 1024 that is 4800
            // samples, so the loop runs five blocks and the last one overshoots to 5120.
            const int total = (int) (rate / 10);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            double energy = 0.0;
            for (int pos = 0; pos < total; pos += block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (pos + i) / rate));
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        const float s = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (s));
                        energy += (double) s * s;
                    }
            }
            // Non-zero energy shows the plug-in passed signal through rather than only returning
            // silence.
            EXPECT_GT (energy, 0.0);
            plugin->releaseResources();
        }
}

TEST (Vst3Host, StateRoundTripKeepsEveryParameter)
{
    auto source = loadTavrinel (48000.0, 512);
    ASSERT_NE (source, nullptr);
    const auto& params = source->getParameters();
    // One normalised value per parameter, in the order the previous test checks; several are far
    // from the defaults so that a restore which dropped them would show.
    const float values[] = { 0.0f, 1.0f, 1.0f, 0.75f, 0.25f, 0.5f, 0.25f, 1.0f, 1.0f, 0.3f };
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (values[i]);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = loadTavrinel (48000.0, 512);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), params[i]->getValue(), 1e-6f) << params[i]->getName (100);
}
//==============================================================================
// The component state the host keeps for the bundle: our blob, then the trailer JUCE's VST3 wrapper adds
// (a zero word, its private data, the private data's size and "JUCEPrivateData").
constexpr std::size_t trailerBytes = 8 + 8 + 15;

// With no private data this yields exactly trailerBytes bytes: eight zero bytes, the claimed size
// as eight little-endian bytes, and the fifteen-character marker.
Bytes trailer (std::uint64_t claimedSize, const Bytes& privateData = {})
{
    Bytes out (8, '\0');
    out += privateData;
    for (int i = 0; i < 8; ++i)
        out += (char) ((claimedSize >> (8 * i)) & 0xff);
    return out + "JUCEPrivateData";
}

Bytes componentStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    // JUCE's VST3 host stores state as XML whose IComponent child holds the component state in
    // base64; an empty result means that layout was not found.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock state;

    if (component == nullptr || ! state.fromBase64Encoding (component->getAllSubText()))
        return {};

    return { static_cast<const char*> (state.getData()), state.getSize() };
}

// Our blob inside the component state, when the trailer is the one our bundle writes.
Bytes blobIn (const Bytes& componentState)
{
    // Only the empty trailer our bundle writes is recognised, so anything else, including a state
    // without a trailer, yields an empty blob that callers treat as a failure.
    if (componentState.size() < trailerBytes || componentState.compare (componentState.size() - trailerBytes, trailerBytes, trailer (0)) != 0)
        return {};

    return componentState.substr (0, componentState.size() - trailerBytes);
}

// Hands the bundle a component state exactly as a host restoring a session would.
void setComponentState (juce::AudioPluginInstance& plugin, const Bytes& state)
{
    // Builds the same XML and base64 layout that componentStateOf reads, so the two round-trip
    // each other.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

bool parametersSane (juce::AudioPluginInstance& plugin)
{
    // Every parameter's normalised value has to be finite and within 0 to 1 for the plug-in to
    // count as sane after a restore.
    for (auto* param : plugin.getParameters())
        if (const auto value = param->getValue(); ! std::isfinite (value) || value < 0.0f || value > 1.0f)
            return false;

    return true;
}

void makeBusy (juce::AudioPluginInstance& plugin)
{
    // Sets every parameter away from a fresh instance so that a restore visibly changes it; unlike
    // the round trip, Bypass (index 2) stays at 0.
    const float values[] = { 0.0f, 1.0f, 0.0f, 0.75f, 0.25f, 0.5f, 0.25f, 1.0f, 0.5f, 0.3f };
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        plugin.getParameters()[i]->setValueNotifyingHost (values[i]);
}

TEST (Vst3Host, StateWhoseTrailerSizeDoesNotFitIsRefused)
{
    auto source = loadTavrinel (48000.0, 512);
    auto target = loadTavrinel (48000.0, 512);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    const auto initial = componentStateOf (*target);
    const auto blob = blobIn (initial);
    // The blob begins with a four-byte TAV2 header; later tests strip and rewrite it by hand.
    ASSERT_EQ (blob.compare (0, 4, "TAV2"), 0) << "the bundle's state is not our blob and the wrapper's trailer";

    auto* amount = source->getParameters()[5];
    amount->setValueNotifyingHost (0.77f);
    const auto saved = blobIn (componentStateOf (*source));
    ASSERT_FALSE (saved.empty());
    // The size of the whole component state, blob and empty trailer together, used as one of the
    // claimed sizes that must be refused.
    const auto whole = (std::uint64_t) (saved.size() + trailerBytes);

    struct Case { const char* name; Bytes state; bool applied; };
    const Case cases[] = {
        { "the trailer the wrapper writes", saved + trailer (0), true },
        { "no trailer", saved, true },
        { "private data of its stated size", saved + trailer (5, "abcde"), true },
        // Taken as it stands, this size wraps and hands the processor 64 bytes past the host's buffer.
        { "size that wraps past the block", saved + trailer (~std::uint64_t (0) - 63), false },
        { "size of the whole block", saved + trailer (whole), false },
        { "size one past what the block holds", saved + trailer (saved.size() + 1), false },
        { "size of 2^63", saved + trailer (std::uint64_t (1) << 63), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resetting to the initial state before each case keeps an applied case from hiding a
        // refusal in the next one.
        setComponentState (*target, initial);
        ASSERT_EQ (componentStateOf (*target), initial);

        setComponentState (*target, c.state);

        if (c.applied)
        {
            // Only Effect Amount was changed in the source, so its 0.77 arriving is the sign the
            // state was applied.
            EXPECT_NEAR (target->getParameters()[5]->getValue(), 0.77f, 0.006f);
        }
        else
        {
            // A refused state leaves the fresh value of 0 and the whole component state exactly as
            // it was before.
            EXPECT_EQ (target->getParameters()[5]->getValue(), 0.0f);
            EXPECT_EQ (componentStateOf (*target), initial);
        }
    }
}

TEST (Vst3Host, NonFiniteValueInAStoreChildOfAnotherTypeReachesNoParameter)
{
    auto plugin = loadTavrinel (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    makeBusy (*plugin);
    const auto before = componentStateOf (*plugin);
    const auto blob = blobIn (before);
    ASSERT_FALSE (blob.empty());

    // Skips the four-byte header and parses the rest as a ValueTree, then writes it back behind
    // the same header.
    auto tree = juce::ValueTree::readFromData (blob.data() + 4, blob.size() - 4);
    auto store = tree.getChildWithName ("TavrinelV2");
    ASSERT_TRUE (store.isValid());
    // A child of an unrelated type that names InputGain and carries NaN; neither Input Gain nor
    // any stored value may take it up.
    store.appendChild (juce::ValueTree ("X").setProperty ("id", "InputGain", nullptr)
                                            .setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr), nullptr);
    juce::MemoryOutputStream out;
    out.write ("TAV2", 4);
    tree.writeToStream (out);

    const auto inputGain = plugin->getParameters()[3]->getValue();
    setComponentState (*plugin, Bytes (static_cast<const char*> (out.getData()), out.getDataSize()) + trailer (0));

    EXPECT_EQ (plugin->getParameters()[3]->getValue(), inputGain);
    EXPECT_TRUE (parametersSane (*plugin));
    EXPECT_TRUE (storedValuesFinite (blobIn (componentStateOf (*plugin))));
}

// The older two-slot form whose current slot holds one element of 150,000 names: far more than that product
// ever wrote, so the bundle refuses it before JUCE's parser would spend seconds on it, and nothing changes.
TEST (Vst3Host, OlderFormStateWithCrowdedXmlChangesNothing)
{
    auto plugin = loadTavrinel (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto other = R"(<S><PARAM id="tavrinel" value="90"/></S>)";

    struct Case { const char* name; Bytes slotB; bool applied; };
    const Case cases[] = {
        { "plain", R"(<S><PARAM id="ClipKnee" value="90"/></S>)", true },
        { "crowded", "<S>" + crowdedXml::oneCrowdedElement ("PARAM", 150000) + "</S>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeBusy (*plugin);
        const auto before = componentStateOf (*plugin);

        // CPU time of this thread only, so load from other threads on the machine does not count
        // towards the 500 ms bound.
        const auto started = testTime::threadCpuMs();
        setComponentState (*plugin, olderForm (true, {}, other, c.slotB) + trailer (0));
        const auto ms = testTime::threadCpuMs() - started;

        // The plain case has to change the state and the crowded one must leave it exactly as
        // before.
        EXPECT_EQ (componentStateOf (*plugin) != before, c.applied);
        EXPECT_LT (ms, 500.0);
    }
}

// The processor's own state fuzz, through the wrapper as a host drives it: damaged blobs, store children of
// other types with hostile values, and trailers whose size lies.
TEST (Vst3Host, DamagedStatesNeverCrashHangOrApplyAnythingOutOfRange)
{
    auto plugin = loadTavrinel (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    makeBusy (*plugin);
    const auto baseline = componentStateOf (*plugin);
    const auto blob = blobIn (baseline);
    ASSERT_FALSE (blob.empty());

    // A fixed seed makes every run produce the same 20000 states, so the case number in a failure
    // can be reproduced.
    juce::Random random (9031);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int changed = 0, refused = 0;

    for (int i = 0; i < 20000; ++i)
    {
        Bytes state;
        bool mustBeRefused = false;

        // Cycles through six kinds of damage: random bytes, the baseline with bits flipped,
        // overwritten or truncated, a blob with foreign store children, and trailers whose claimed
        // size is false.
        switch (i % 6)
        {
            case 0: state = randomBytes (random, 400); break;
            case 1: state = flipped (random, baseline); break;
            case 2: state = overwritten (random, baseline); break;
            case 3: state = truncated (random, baseline); break;
            case 4: state = withForeignStoreChildren (random, blob) + trailer (0); break;
            default:
            {
                const auto ours = random.nextBool() ? blob : withForeignStoreChildren (random, blob);
                const auto room = (std::uint64_t) ours.size();
                // Near-maximum sizes that wrap, sizes one to about a million past the blob, and
                // arbitrary 64-bit values; the last can fall within room and then need not be
                // refused.
                const std::uint64_t lies[] = { ~std::uint64_t (0) - (std::uint64_t) random.nextInt (1 << 21),
                                               room + 1 + (std::uint64_t) random.nextInt (1 << 20),
                                               (std::uint64_t) random.nextInt64() };
                const auto lie = lies[random.nextInt (3)];
                state = ours + trailer (lie);
                // room is the blob's length without the trailer, so any claimed size above it
                // cannot fit, and only these cases must be refused.
                mustBeRefused = lie > room;
                break;
            }
        }

        setComponentState (*plugin, state);
        const auto after = componentStateOf (*plugin);

        ASSERT_TRUE (parametersSane (*plugin)) << "case " << i;
        ASSERT_TRUE (storedValuesFinite (blobIn (after))) << "case " << i;

        if (mustBeRefused)
        {
            ASSERT_EQ (after, baseline) << "case " << i;
            ++refused;
        }

        // Every hundredth case runs a block of audio, so a state that was applied cannot leave the
        // processor producing NaN or infinity.
        if (i % 100 == 0)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    buffer.setSample (ch, s, 0.5f * (float) std::sin (0.05 * s));
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s))) << "case " << i;
        }

        // Restoring the baseline after any change keeps every mutation starting from the same
        // state the refusal check compares against.
        if (after != baseline)
        {
            ++changed;
            setComponentState (*plugin, baseline);
            ASSERT_EQ (componentStateOf (*plugin), baseline);
        }
    }

    // Both counts have to exceed 100, which shows the fuzz both got states applied and hit
    // refusals instead of staying on one path.
    EXPECT_GT (changed, 100);
    EXPECT_GT (refused, 100);
    plugin->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Keeps JUCE's GUI and message manager alive for as long as the tests load and run the
    // plug-in.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
