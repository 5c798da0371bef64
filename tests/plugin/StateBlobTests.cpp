/*
 * Checks how TavrinelProcessor writes and reads its saved state: four bytes of "TAV2" magic, then
 * a serialised ValueTree. Its root carries version and abSlot, a TavrinelV2 store child holds
 * PARAM entries, and a Params child marked role "other" holds the inactive A/B slot. The tests
 * build these trees by hand with the helpers below, wrap them with currentForm and feed them
 * through setStateInformation. They then compare the outcome with blobOf or with single parameter
 * reads. The last test drives StateStreamChecker directly, then confirms that streams it refuses
 * leave the processor's blob unchanged.
 */
#include "StateTestSupport.h"

#include "plugin/StateStreamChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace stateTest;

namespace
{
// "TAV2", then a TavrinelState tree (version 2, abSlot 0) holding the store's ten PARAM entries at
// their defaults, in the store's own (alphabetical) order.
const char* const freshBlobHex =
    "5441563254617672696e656c537461746500010276657273696f6e00010501020000006162536c6f7400010501000000000101"
    "54617672696e656c56320000010a504152414d000102696400010e054175746f4761696e436f6d700076616c75650001090400"
    "0000000000f03f00504152414d0001026964000108054279706173730076616c756500010904000000000000000000504152414d"
    "000102696400010605436c69700076616c756500010904000000000000000000504152414d000102696400010a05436c69704b6e"
    "65650076616c756500010904000000000000494000504152414d000102696400010a05436c69704d6f64650076616c7565000109"
    "04000000000000000000504152414d000102696400010b05496e7075744761696e0076616c756500010904000000000000000000"
    "504152414d0001026964000106054c696e6b0076616c756500010904000000000000000000504152414d000102696400010c054f"
    "75747075744761696e0076616c756500010904000000000000000000504152414d000102696400010e054f76657273616d706c69"
    "6e670076616c756500010904000000000000084000504152414d000102696400010a0574617672696e656c0076616c7565000109"
    "04000000000000000000";

// Builds only the root the processor writes, version 2 plus the given slot index, with no
// children, so each test appends just the store or other-slot children it needs.
juce::ValueTree stateTree (int abSlot)
{
    juce::ValueTree tree ("TavrinelState");
    tree.setProperty ("version", 2, nullptr);
    tree.setProperty ("abSlot", abSlot, nullptr);
    return tree;
}

// Adds one PARAM entry per pair, in the order given; the values are juce::var, so a test can store
// doubles, NaN or text and see how the reader converts each.
juce::ValueTree storeTree (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::ValueTree tree ("TavrinelV2");

    for (const auto& [id, value] : values)
    {
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);
        entry.setProperty ("value", value, nullptr);
        tree.appendChild (entry, nullptr);
    }

    return tree;
}

// Carries only the tavrinel amount; the role property set to "other" is what the edge-case test
// uses to mark a child as the other slot.
juce::ValueTree otherSlot (float amount)
{
    juce::ValueTree other ("Params");
    other.setProperty ("tavrinel", amount, nullptr);
    other.setProperty ("role", "other", nullptr);
    return other;
}
} // namespace

// A default processor must write exactly the recorded bytes, so any change to tag names, property
// order, the parameter set or a default value fails here first.
TEST (StateBlob, FreshInstanceIsByteExact)
{
    TavrinelProcessor processor;
    EXPECT_EQ (blobOf (processor), fromHex (freshBlobHex));

    // The block is replaced, not appended to.
    juce::MemoryBlock used (4096, true);
    // The block starts as 4096 zero bytes, so leftover trailing zeros or state written after them
    // would make the comparison fail.
    processor.getStateInformation (used);
    EXPECT_EQ (used, fromHex (freshBlobHex));
}

// Saves a processor in slot 1 with a preset name and distinct values in both slots, then restores
// into a processor with its own differing values and a pending undoable edit.
TEST (StateBlob, RoundTripCarriesBothSlotsNameAndSlot)
{
    TavrinelProcessor source;
    setValue (source, "tavrinel", 40.0f);
    setValue (source, "InputGain", -6.5f);
    source.switchSlot (true); // slot A (40 %, -6.5 dB) goes to the other slot
    setValue (source, "tavrinel", 75.0f);
    setValue (source, "ClipMode", 2.0f);
    setValue (source, "Bypass", 1.0f);
    source.setPresetName ("Warm Bus");
    const auto blob = blobOf (source);

    TavrinelProcessor target;
    // The target's Link value and its undoable scratch property must both be overwritten: Link is
    // expected back at 0 and the undo history empty after the restore.
    setValue (target, "Link", 1.0f);
    target.undoManager.beginNewTransaction();
    target.apvts.state.setProperty ("scratch", 1, &target.undoManager);
    restore (target, blob);

    EXPECT_EQ (target.currentSlot, 1);
    EXPECT_EQ (target.getPresetName(), "Warm Bus");
    // Comparing the whole snapshot catches any parameter lost in the round trip, not just the ones
    // checked one by one below.
    EXPECT_EQ (target.snapshotParams().toXmlString(), source.snapshotParams().toXmlString());
    EXPECT_EQ (valueOf (target, "Bypass"), 1.0f);
    EXPECT_EQ (valueOf (target, "Link"), 0.0f);
    ASSERT_TRUE (target.otherSlotParams.isValid());
    // The role marker identifies the child inside the blob but must not end up among the restored
    // other-slot parameters.
    EXPECT_FALSE (target.otherSlotParams.hasProperty ("role"));
    EXPECT_EQ (target.otherSlotParams.toXmlString(), source.otherSlotParams.toXmlString());
    EXPECT_FALSE (target.undoManager.canUndo());

    // Saving the restored processor reproduces the source's bytes exactly, so reading and then
    // writing changes nothing.
    EXPECT_EQ (blobOf (target), blob);

    // Switching back to slot 0 must bring in the 40 and -6.5 stashed from slot A, which shows the
    // other slot holds usable values and not just matching XML.
    target.switchSlot (false);
    EXPECT_EQ (valueOf (target, "tavrinel"), 40.0f);
    EXPECT_EQ (valueOf (target, "InputGain"), -6.5f);
}

// Each sub-case restores 'before' first, so the state left by one sub-case cannot leak into the
// next.
TEST (StateBlob, CurrentFormEdgeCases)
{
    TavrinelProcessor processor;
    setValue (processor, "tavrinel", 10.0f);
    // The other slot takes tavrinel 10 while the active slot moves on to 20, so the two stay
    // distinguishable in every check below.
    processor.copyToOtherSlot();
    setValue (processor, "tavrinel", 20.0f);
    const auto before = blobOf (processor);

    // A blob saved without an other slot has one child and leaves the receiver's other slot alone.
    TavrinelProcessor fresh;
    const auto freshBlob = blobOf (fresh);
    // Skipping the four magic bytes and parsing the rest shows the fresh blob's root holds only
    // the store child.
    EXPECT_EQ (juce::ValueTree::readFromData ((const char*) freshBlob.getData() + 4, freshBlob.getSize() - 4).getNumChildren(), 1);
    restore (processor, freshBlob);
    // tavrinel falls to 0, the value the fresh store holds, while the other slot still reads the
    // 10 set above.
    EXPECT_EQ (valueOf (processor, "tavrinel"), 0.0f);
    ASSERT_TRUE (processor.otherSlotParams.isValid());
    EXPECT_EQ ((float) processor.otherSlotParams["tavrinel"], 10.0f);

    // Returns to the busy state so that the next checks compare against the same starting bytes.
    restore (processor, before);

    // Exactly the magic, an empty blob and a null pointer change nothing.
    processor.setStateInformation ("TAV2", 4);
    processor.setStateInformation ("", 0);
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (blobOf (processor), before);

    // A root of another type still gives its store child, its slot and its other slot.
    auto foreign = juce::ValueTree ("Unrelated").setProperty ("abSlot", 1, nullptr);
    // The root's type is "Unrelated", yet slot 1, the store's tavrinel of 45 and the other slot's
    // 15 all reach the processor.
    foreign.appendChild (storeTree ({ { "tavrinel", 45.0 } }), nullptr);
    foreign.appendChild (otherSlot (15.0f), nullptr);
    restore (processor, currentForm (foreign));
    EXPECT_EQ (processor.currentSlot, 1);
    EXPECT_EQ (valueOf (processor, "tavrinel"), 45.0f);
    EXPECT_EQ ((float) processor.otherSlotParams["tavrinel"], 15.0f);

    restore (processor, before);
    // The same foreign root with no children sets the slot to 1, while tavrinel stays 20 and the
    // other slot stays 10, so a missing child leaves its part untouched.
    restore (processor, currentForm (juce::ValueTree ("Unrelated").setProperty ("abSlot", 1, nullptr)));
    EXPECT_EQ (processor.currentSlot, 1);
    EXPECT_EQ (valueOf (processor, "tavrinel"), 20.0f);
    EXPECT_EQ ((float) processor.otherSlotParams["tavrinel"], 10.0f);

    restore (processor, before);

    // Without a store child the parameters stay, but the slot and the other slot are taken; the last
    // child marked "other" wins.
    auto slotOnly = stateTree (1);
    // The root is the usual TavrinelState in slot 1 with no TavrinelV2 child; the two other-slot
    // children hold 30 and then 33.
    slotOnly.appendChild (otherSlot (30.0f), nullptr);
    slotOnly.appendChild (otherSlot (33.0f), nullptr);
    restore (processor, currentForm (slotOnly));
    EXPECT_EQ (processor.currentSlot, 1);
    EXPECT_EQ (valueOf (processor, "tavrinel"), 20.0f);
    // 33 and not 30, because the second other-slot child replaced the first.
    EXPECT_EQ ((float) processor.otherSlotParams["tavrinel"], 33.0f);
}

// Feeds a store with NaN, huge, negative, textual and out-of-range values, children of other tag
// types and a huge abSlot, then checks what each parameter ends up holding.
TEST (StateBlob, StoredValuesAreReadAsTheStoreReadsThemButNeverNonFinite)
{
    TavrinelProcessor processor;
    // Values set away from their defaults, so a NaN that keeps the current value can be told apart
    // from one that resets to the default.
    setValue (processor, "InputGain", 5.0f);
    setValue (processor, "tavrinel", 60.0f);
    setValue (processor, "ClipKnee", 20.0f);
    setValue (processor, "OutputGain", 7.0f);
    setValue (processor, "Link", 1.0f);
    setValue (processor, "Clip", 1.0f);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Numeric text such as "50" is turned into a number and brought into range, as the expected 4
    // for Oversampling shows, while text that reads as infinity is treated like NaN.
    auto store = storeTree ({ { "InputGain", nan },
                              { "tavrinel", 1.0e300 },
                              { "ClipKnee", -1.0 },
                              { "OutputGain", "inf" },
                              { "ClipMode", 2.0 },
                              { "Oversampling", "50" } });

    // The store reads any child whose id names a parameter, whatever its type; one without a value gives
    // the default.
    store.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Link", nullptr), nullptr);
    // The tags X and Y are not PARAM, yet both are read, because only the id property decides
    // which parameter a child sets.
    store.appendChild (juce::ValueTree ("X").setProperty ("id", "Clip", nullptr).setProperty ("value", nan, nullptr), nullptr);
    store.appendChild (juce::ValueTree ("Y").setProperty ("id", "AutoGainComp", nullptr).setProperty ("value", 0.0, nullptr), nullptr);

    auto tree = stateTree (0);
    tree.appendChild (store, nullptr);
    // An abSlot of 1e300 is not a usable slot index; the expected currentSlot of 0 shows the
    // processor does not take it.
    tree.setProperty ("abSlot", 1.0e300, nullptr);
    // An infinite tavrinel sits beside a valid OutputGain of 12 in the other slot, to check that
    // one bad entry does not stop the good one from applying later.
    auto other = otherSlot (std::numeric_limits<float>::infinity());
    other.setProperty ("OutputGain", 12.0, nullptr);
    tree.appendChild (other, nullptr);
    restore (processor, currentForm (tree));

    struct Expect { const char* id; float value; };
    const Expect expected[] = {
        { "InputGain", 5.0f },   // NaN keeps the current value
        { "tavrinel", 100.0f },  // past the top: the top
        { "ClipKnee", 0.0f },    // past the bottom: the bottom
        { "OutputGain", 7.0f },  // text that reads as infinity keeps the current value
        { "ClipMode", 2.0f },
        { "Oversampling", 4.0f },
        { "Link", 0.0f },
        { "Clip", 1.0f },        // NaN in a child of another type keeps the current value too
        { "AutoGainComp", 0.0f },
    };
    // Each failure message carries the id, so one wrong value among the nine is easy to find.
    for (const auto& e : expected)
        EXPECT_EQ (valueOf (processor, e.id), e.value) << e.id;
    EXPECT_EQ (processor.currentSlot, 0);

    // Nothing non-finite reaches the next saved state.
    const auto saved = blobOf (processor);
    // Reads the saved tree back past the magic and checks every store entry, including those whose
    // input was NaN, infinite or text.
    const auto savedTree = juce::ValueTree::readFromData ((const char*) saved.getData() + 4, saved.getSize() - 4);
    for (const auto& entry : savedTree.getChildWithName ("TavrinelV2"))
        EXPECT_TRUE (std::isfinite ((double) entry["value"])) << entry.toXmlString();

    // The other slot's bad value is never applied when switching to it.
    processor.switchSlot (true);
    // The 100 matches the slot-0 value clamped earlier, and the OutputGain of 12 shows that the
    // other slot's valid entry did apply.
    EXPECT_EQ (valueOf (processor, "tavrinel"), 100.0f);
    EXPECT_EQ (valueOf (processor, "OutputGain"), 12.0f);
    EXPECT_TRUE (allValuesSane (processor));
}

// The checker must first accept JUCE's own output for every common property kind (int, int64,
// double, bool, UTF-8 text, nested array, binary) plus a child, before the refused cases are
// tried.
TEST (StateStreamChecker, AcceptsWhatJuceWritesAndRefusesHostileStreams)
{
    juce::ValueTree rich ("Root");
    rich.setProperty ("int", 7, nullptr);
    rich.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    rich.setProperty ("double", 2.5, nullptr);
    rich.setProperty ("bool", true, nullptr);
    rich.setProperty ("text", juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f"), nullptr);
    rich.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    rich.setProperty ("binary", juce::MemoryBlock ("abc", 3), nullptr);
    rich.appendChild (juce::ValueTree ("Child").setProperty ("x", 1, nullptr), nullptr);
    juce::MemoryOutputStream written;
    rich.writeToStream (written);
    EXPECT_TRUE (StateStreamChecker::check (written.getData(), written.getDataSize()));

    struct Case { const char* name; std::string bytes; };
    using namespace std::string_literals;
    // Each case is a short hand-written stream broken in the one way its name gives; the s suffix
    // keeps embedded zero bytes that a plain C string would cut off.
    const Case cases[] = {
        { "empty", ""s },
        { "empty type", "\0\0\0"s },
        { "type not ended", "Root"s },
        { "property count 2^31-1", "T\0\x04\xff\xff\xff\x7f"s },
        { "child count 2^31-1", "T\0\0\x04\xff\xff\xff\x7f"s },
        { "negative count", "T\0\x81\x01\0"s },
        { "count of five bytes", "T\0\x05\x01\0\0\0\0\0"s },
        { "count cut short", "T\0\x02\x01"s },
        { "empty property name", "T\0\x01\x01\0\0\0"s },
        { "int of wrong size", "T\0\x01\x01p\0\x01\x03\x01\0\0\0"s },
        { "value larger than the data", "T\0\x01\x01p\0\x01\x7f\x05zz\0"s },
        { "array count past its size", "T\0\x01\x01p\0\x01\x03\x07\x01\x05\0\x01\x01\x01\x01\x01"s },
        { "bad UTF-8 in the type", "\xc3\x28\0\0\0"s },
        { "surrogate in a string value", "T\0\x01\x01p\0\x01\x04\x05\xed\xa0\x80\0"s },
        { "child cut short", "T\0\0\x01\x01"s },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (StateStreamChecker::check (c.bytes.data(), c.bytes.size())) << c.name;

    // Nesting deeper than the limit is refused before JUCE's recursive reader sees it.
    std::string nested;
    // Repeats the same nesting prefix 100000 times and closes with a leaf, so depth is the only
    // thing wrong with the stream.
    for (int i = 0; i < 100000; ++i)
        nested += "T\0\0\x01\x01"s;
    nested += "T\0\0\0"s;
    EXPECT_FALSE (StateStreamChecker::check (nested.data(), nested.size()));

    std::string shallow;
    // Fifteen levels of the same shape must still pass, so the depth limit lies between this
    // stream and the 100000-level one.
    for (int i = 0; i < 15; ++i)
        shallow += "T\0\0\x01\x01"s;
    shallow += "T\0\0\0"s;
    EXPECT_TRUE (StateStreamChecker::check (shallow.data(), shallow.size()));

    // Such a stream behind the magic leaves the processor as it was.
    TavrinelProcessor processor;
    setValue (processor, "tavrinel", 12.0f);
    const auto before = blobOf (processor);
    // Every refused stream is sent behind the magic through setStateInformation, and a single
    // comparison afterwards checks that none of them changed the state.
    for (const auto& c : cases)
    {
        auto blob = "TAV2"s + c.bytes;
        processor.setStateInformation (blob.data(), (int) blob.size());
    }
    // The deep stream is placed under a TavrinelState root, so the depth sits beneath the root
    // type the processor normally reads.
    auto deepBlob = "TAV2TavrinelState\0\0\x01\x01"s + nested;
    processor.setStateInformation (deepBlob.data(), (int) deepBlob.size());
    EXPECT_EQ (blobOf (processor), before);
}
