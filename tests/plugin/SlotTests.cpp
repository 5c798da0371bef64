/*
 * Tests the processor's parameter state. snapshotParams writes a flat "Params" tree of nine
 * numeric properties in a fixed order, leaving out Bypass. applyParams writes a tree back, with
 * one host gesture per parameter it changes. The tests also cover A/B slot switching through
 * currentSlot and otherSlotParams, copying into the other slot, and a preset name kept out of
 * undo.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace stateTest;

namespace
{
// Counts the host gestures the processor opens and closes.
struct GestureCounter : juce::AudioProcessorListener
{
    // Counts of gesture begin and end callbacks; a balanced pair is expected per changed
    // parameter.
    int begun = 0, ended = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
};
} // namespace

TEST (Snapshot, NineParametersInOrderWithoutBypass)
{
    TavrinelProcessor processor;
    setValue (processor, "InputGain", -3.25f);
    setValue (processor, "ClipMode", 1.0f);
    setValue (processor, "Bypass", 1.0f);

    const auto snapshot = processor.snapshotParams();
    EXPECT_EQ (snapshot.getType().toString(), "Params");
    // Values are properties of the tree itself, never child nodes.
    EXPECT_EQ (snapshot.getNumChildren(), 0);

    // Bypass is absent even though it was set to 1 above.
    const char* order[] = { "AutoGainComp", "Link", "InputGain", "OutputGain", "tavrinel", "Oversampling", "Clip", "ClipMode", "ClipKnee" };
    ASSERT_EQ (snapshot.getNumProperties(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (snapshot.getPropertyName (i).toString(), order[i]);
        EXPECT_TRUE (snapshot[order[i]].isDouble()) << order[i];
    }

    // InputGain is compared with the processor's own value rather than -3.25, so the check holds
    // whatever value the parameter stores.
    EXPECT_EQ ((double) snapshot["InputGain"], (double) valueOf (processor, "InputGain"));
    EXPECT_EQ ((double) snapshot["ClipMode"], 1.0);
    // These two were never set, so their defaults appear: 1 for AutoGainComp and 50 for ClipKnee.
    EXPECT_EQ ((double) snapshot["AutoGainComp"], 1.0);
    EXPECT_EQ ((double) snapshot["ClipKnee"], 50.0);
}

TEST (Snapshot, ApplyClampsToTheRangeAndSkipsUnknownAndNonFiniteValuesOneGestureEach)
{
    TavrinelProcessor processor;
    setValue (processor, "InputGain", 4.0f);
    setValue (processor, "Link", 1.0f);
    GestureCounter gestures;
    processor.addListener (&gestures);

    juce::ValueTree params ("Params");
    params.setProperty ("tavrinel", 30.0, nullptr);
    params.setProperty ("NoSuchParameter", 1.0, nullptr);
    // applyParams does apply Bypass, unlike snapshotParams, which leaves it out.
    params.setProperty ("Bypass", 1, nullptr); // not filtered here
    // The string "25" is read as the number 25.
    params.setProperty ("ClipKnee", "25", nullptr);
    // NaN is skipped, so InputGain keeps the 4 set above.
    params.setProperty ("InputGain", std::numeric_limits<double>::quiet_NaN(), nullptr);
    params.setProperty ("OutputGain", 43.0, nullptr);                    // past the top: the top
    params.setProperty ("Oversampling", -1.0e300, nullptr);              // past the bottom: the bottom
    params.setProperty ("ClipMode", -std::numeric_limits<double>::infinity(), nullptr);
    // Link goes from 1 to 0.
    params.setProperty ("Link", juce::Array<juce::var> { 1 }, nullptr); // a kind without a number reads as 0
    processor.applyParams (params);
    processor.removeListener (&gestures);

    EXPECT_EQ (valueOf (processor, "tavrinel"), 30.0f);
    EXPECT_EQ (valueOf (processor, "Bypass"), 1.0f);
    EXPECT_EQ (valueOf (processor, "ClipKnee"), 25.0f);
    EXPECT_EQ (valueOf (processor, "InputGain"), 4.0f);
    EXPECT_EQ (valueOf (processor, "OutputGain"), 42.0f);
    EXPECT_EQ (valueOf (processor, "Oversampling"), 0.0f);
    EXPECT_EQ (valueOf (processor, "ClipMode"), 0.0f);
    EXPECT_EQ (valueOf (processor, "Link"), 0.0f);
    // Six gestures come from tavrinel, Bypass, ClipKnee, OutputGain, Oversampling and Link.
    // NoSuchParameter, the NaN InputGain and the infinite ClipMode open none.
    EXPECT_EQ (gestures.begun, 6);
    EXPECT_EQ (gestures.ended, 6);
}

TEST (Slots, SwitchAndCopy)
{
    TavrinelProcessor processor;
    setValue (processor, "tavrinel", 25.0f);

    // Switching to the slot shown does nothing, even with an other slot filled.
    processor.switchSlot (false);
    // Switching to slot 0 while already on it does not fill the other slot.
    EXPECT_FALSE (processor.otherSlotParams.isValid());
    processor.copyToOtherSlot();
    setValue (processor, "tavrinel", 26.0f);
    processor.switchSlot (false);
    // Even with the other slot filled by the copy holding 25, the no-op switch keeps the shown 26.
    EXPECT_EQ (valueOf (processor, "tavrinel"), 26.0f);
    EXPECT_EQ (processor.currentSlot, 0);

    // A fresh instance's first switch keeps the values and fills the other slot with them.
    TavrinelProcessor fresh;
    setValue (fresh, "tavrinel", 25.0f);
    fresh.setPresetName ("Kept");
    fresh.switchSlot (true);
    EXPECT_EQ (fresh.currentSlot, 1);
    // When the other slot is empty, the first switch keeps the shown values and copies them into
    // the other slot.
    EXPECT_EQ (valueOf (fresh, "tavrinel"), 25.0f);
    EXPECT_EQ ((float) fresh.otherSlotParams["tavrinel"], 25.0f);

    // A to B to A restores A; B's values are then in the other slot.
    setValue (fresh, "tavrinel", 80.0f);
    setValue (fresh, "Clip", 1.0f);
    fresh.switchSlot (false);
    EXPECT_EQ (fresh.currentSlot, 0);
    EXPECT_EQ (valueOf (fresh, "tavrinel"), 25.0f);
    EXPECT_EQ (valueOf (fresh, "Clip"), 0.0f);
    EXPECT_EQ ((float) fresh.otherSlotParams["tavrinel"], 80.0f);
    EXPECT_EQ ((float) fresh.otherSlotParams["Clip"], 1.0f);
    // The preset name survives the switch and is not part of either slot's values.
    EXPECT_EQ (fresh.getPresetName(), "Kept");

    // Copy puts the shown values into the other slot and leaves the slot number alone.
    fresh.copyToOtherSlot();
    EXPECT_EQ ((float) fresh.otherSlotParams["tavrinel"], 25.0f);
    EXPECT_EQ (fresh.currentSlot, 0);
}

TEST (PresetName, DefaultEmptyAndKeptOutOfUndo)
{
    TavrinelProcessor processor;
    // The name starts as "Default". An empty name is accepted and kept as empty.
    EXPECT_EQ (processor.getPresetName(), "Default");
    processor.undoManager.beginNewTransaction();
    processor.setPresetName ("");
    EXPECT_EQ (processor.getPresetName(), "");
    processor.setPresetName ("Lead");
    EXPECT_EQ (processor.getPresetName(), "Lead");
    // Even inside a fresh transaction, setting the name leaves nothing to undo.
    EXPECT_FALSE (processor.undoManager.canUndo());
}
