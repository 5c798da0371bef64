/*
 * Fuzzes both ways state enters the processor: setStateInformation blobs mutated from a
 * current-form save and a legacy seed, and preset files mutated from a plain XML preset and a
 * sealed one. Each test starts from a busy processor whose blob is the baseline. After each input
 * the blob must either equal the baseline or, where a change is allowed, every parameter must be
 * finite and in range; the baseline is then restored. Each test seeds its juce::Random from a
 * fixed number, so a failing case number repeats the same input.
 */
#include "StateTestSupport.h"

#include "plugin/LegacyStateBlob.h"
#include "plugin/SealedPreset.h"
#include "support/StateMutations.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

using namespace stateTest;
using namespace std::string_literals;

using namespace stateMutations;

namespace
{
// A processor with both slots, a preset name and values away from the defaults.
void makeBusy (TavrinelProcessor& processor)
{
    setValue (processor, "tavrinel", 35.0f);
    setValue (processor, "ClipKnee", 70.0f);
    processor.switchSlot (true);
    setValue (processor, "InputGain", -12.25f);
    setValue (processor, "ClipMode", 1.0f);
    processor.setPresetName ("Fuzz Base");
}

// Builds a fixed header followed by nine strings, each ended by a zero byte, two of them PARAM
// lists; the test asserts that LegacyStateBlob::parse accepts the result before mutating it.
Bytes legacySeed()
{
    Bytes out = "OLD!\x01\0\0\0\0\0\0\0\0\x01\0\0\0"s;
    for (const auto& s : { "A"s, "B"s, ""s, ""s, R"(<M><I namee="4X" tickk="1"/></M>)"s, ""s, ""s,
                           R"(<S><PARAM id="tavrinel" value="60"/><PARAM id="InputGain" value="2.5"/></S>)"s,
                           R"(<S><PARAM id="tavrinel" value="80"/><PARAM id="ClipMode" value="2"/></S>)"s })
        out += s + '\0';
    return out;
}

// Anything that is not the current form and holds the legacy header is read field by field.
bool legacyApplies (const Bytes& blob)
{
    // Blobs starting with the magic are excluded, because the processor reads those as current
    // form.
    return blob.compare (0, 4, magic) != 0 && LegacyStateBlob::parse (blob.data(), blob.size()).has_value();
}
} // namespace

TEST (StateFuzz, StateBlobsNeverCrashHangOrApplyAnythingOutOfRange)
{
    juce::Random random (20240611);
    TavrinelProcessor processor;
    makeBusy (processor);
    const auto baseline = blobOf (processor);
    const Bytes current ((const char*) baseline.getData(), baseline.getSize());
    const Bytes legacy = legacySeed();
    ASSERT_TRUE (legacyApplies (legacy));

    int changed = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const auto& seed = random.nextBool() ? current : legacy;
        Bytes blob;
        bool mayChange = true;

        // The six mutation kinds take turns by case number; mayChange is false only for random
        // bytes behind the magic, and random or truncated bytes may change state only if they
        // still parse as legacy.
        switch (i % 6)
        {
            case 0: blob = randomBytes (random, 600); mayChange = legacyApplies (blob); break;
            case 1: blob = "TAV2"s + randomBytes (random, 600); mayChange = false; break;
            case 2: blob = truncated (random, seed); mayChange = legacyApplies (blob); break;
            case 3: blob = flipped (random, seed); break;
            case 4: blob = withForeignStoreChildren (random, current); break;
            default: blob = overwritten (random, seed); break;
        }

        processor.setStateInformation (blob.data(), (int) blob.size());
        const auto after = blobOf (processor);

        // An input that changed nothing passes whatever it was; only a changed state is checked
        // further.
        if (after == baseline)
            continue;

        ASSERT_TRUE (mayChange) << "case " << i;
        ASSERT_TRUE (allValuesSane (processor)) << "case " << i;
        // Checks the next save as well as the live parameters, so a non-finite value that reached
        // the store is also caught.
        ASSERT_TRUE (storedValuesFinite ({ (const char*) after.getData(), after.getSize() })) << "case " << i;
        ++changed;
        // Restoring and re-checking the baseline makes every iteration start from the same bytes,
        // so one accepted blob cannot hide the effect of the next.
        restore (processor, baseline);
        ASSERT_EQ (blobOf (processor), baseline);
    }

    EXPECT_GT (changed, 0); // some mutations still parse, so the check above was exercised
}

// Writes mutated contents to one preset file and loads it with a fixed key and nonce; a failed
// load must leave the blob at the baseline, and a successful one must leave every value sane.
TEST (StateFuzz, PresetFilesNeverCrashHangOrHalfApply)
{
    juce::Random random (77031);
    TavrinelProcessor processor;
    makeBusy (processor);
    const auto baseline = blobOf (processor);
    const auto folder = processor.getPresetFolder().getChildFile ("fuzz");
    ASSERT_TRUE (folder.createDirectory());

    // The key and nonce are fixed bytes, so the sealed seed below is built with the same values
    // the SealedPreset is given.
    SealedPreset::Key key {};
    key.fill (0x5c);
    SealedPreset::Nonce nonce {};
    nonce.fill (0x17);
    const SealedPreset sealedForm (key, nonce);

    const Bytes plain = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\r\n"
                        R"(<TavrinelPreset version="2"><Params AutoGainComp="0.0" Link="1.0" InputGain="-3.5" tavrinel="45.0" ClipKnee="20.0"/></TavrinelPreset>)";
    const Bytes plaintext = R"(<PRESET Compensation="True"><PARAM id="tavrinel" value="55"/><PARAM id="ClipMode" value="2"/></PRESET>)";
    // The box is crypto_secretbox_MACBYTES longer than the plaintext to hold the authentication
    // tag; the seed is its hex form with no separators.
    std::vector<unsigned char> box (plaintext.size() + crypto_secretbox_MACBYTES);
    // libsodium must be initialised before crypto_secretbox_easy runs.
    ASSERT_GE (sodium_init(), 0);
    crypto_secretbox_easy (box.data(), (const unsigned char*) plaintext.data(), plaintext.size(), nonce.data(), key.data());
    const Bytes sealed = juce::String::toHexString (box.data(), (int) box.size(), 0).toStdString();

    int loaded = 0;
    for (int i = 0; i < 1200; ++i)
    {
        const auto& seed = random.nextBool() ? plain : sealed;
        Bytes content;

        switch (i % 4)
        {
            case 0: content = randomBytes (random, 400); break;
            case 1: content = truncated (random, seed); break;
            case 2: content = flipped (random, seed); break;
            default: content = overwritten (random, seed); break;
        }

        const auto file = folder.getChildFile ("Fuzz.keshpr");
        ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

        if (! processor.loadPreset (file, sealedForm))
        {
            ASSERT_EQ (blobOf (processor), baseline) << "case " << i;
            continue;
        }

        // Case 1 inputs are truncations, and a cut-short file of either seed must never load.
        ASSERT_NE (i % 4, 1) << "a cut-short preset loaded, case " << i;
        ASSERT_TRUE (allValuesSane (processor)) << "case " << i;
        ++loaded;
        restore (processor, baseline);
    }

    EXPECT_GT (loaded, 0);
}
