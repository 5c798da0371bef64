// The editor's refresh and timer, presets and A/B compare, and its settings rows.
#include "EditorRig.h"
#include "LegacyBlob.h"
#include "support/MessageLoop.h"
#include "support/SyntheticMouse.h"
#include "support/TextPicture.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace
{
namespace ids = ParameterIds;

TEST (EditorRefresh, MapsTheParametersOntoTheControls)
{
    struct Case { float bypass, link, gainMatch, clip; };
    for (auto c : { Case { 0, 0, 1, 0 }, Case { 1, 1, 0, 1 }, Case { 1, 0, 1, 0 }, Case { 0, 1, 0, 1 } })
    {
        EditorRig rig;
        rig.setReal (ids::bypass, c.bypass);
        rig.setReal (ids::link, c.link);
        rig.setReal (ids::autoGainComp, c.gainMatch);
        rig.setReal (ids::clip, c.clip);
        auto& editor = rig.openEditor();
        auto& b = editor.body;

        EXPECT_EQ (b.bypassButton.getToggleState(), c.bypass < 0.5f) << "lit while processing";
        EXPECT_EQ (b.linkButton.getToggleState(), c.link > 0.5f);
        EXPECT_EQ (b.gainMatchLed.getToggleState(), c.gainMatch > 0.5f);
        EXPECT_EQ (b.clipLed.getToggleState(), c.clip > 0.5f);
        for (auto* faded : b.fadedControls)
            EXPECT_NEAR (faded->getAlpha(), c.bypass > 0.5f ? 0.42f : 1.0f, 0.5f / 255.0f); // kept in 8 bits
        EXPECT_FLOAT_EQ (b.bypassButton.getAlpha(), 1.0f) << "the header never fades";
    }
}

TEST (EditorRefresh, FollowsAutomationUndoAndTheSlotWithinEightTicks)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    auto& b = editor.body;
    EXPECT_FALSE (b.undoButton.isEnabled());
    EXPECT_FALSE (b.redoButton.isEnabled());
    EXPECT_EQ (b.presetField.displayName, "Default");

    rig.setReal (ids::bypass, 1.0f); // from the host
    rig.processor.setPresetName ("Warm bus");
    rig.processor.currentSlot = 1;
    for (int i = 0; i < 7; ++i)
        editor.timerCallback();
    EXPECT_TRUE (b.bypassButton.getToggleState());
    editor.timerCallback();
    EXPECT_FALSE (b.bypassButton.getToggleState());
    EXPECT_NEAR (b.amountKnob.getAlpha(), 0.42f, 0.5f / 255.0f);
    EXPECT_EQ (b.presetField.displayName, "Warm bus");
    EXPECT_TRUE (b.abSwitch.isB);

    editor.toggleParam (ids::link);
    EXPECT_TRUE (b.undoButton.isEnabled());
    EXPECT_FALSE (b.redoButton.isEnabled());
}

TEST (EditorTimer, MetersFallAtTheirOwnRates)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    auto& record = rig.processor.engine.inputMeter;
    record.rmsDbL = -10.0f;
    record.peakDbL = -10.0f;
    editor.timerCallback();
    record.rmsDbL = -120.0f;
    record.peakDbL = -120.0f;

    int rmsTicks = 0, peakTicks = 0;
    for (int tick = 1; tick <= 200; ++tick)
    {
        editor.timerCallback();
        if (rmsTicks == 0 && editor.body.inLevelMeter.shownLevels[0] <= -120.0f)
            rmsTicks = tick;
        if (peakTicks == 0 && editor.body.inLevelMeter.shownLevels[2] <= -120.0f)
            peakTicks = tick;
    }
    EXPECT_EQ (rmsTicks, 123);
    EXPECT_EQ (peakTicks, 184);
}

// Three presets whose files set the amount to 10, 20 and 30, written before the editor opens so
// they are in the folder when the editor steps through it.
TEST (EditorPresets, StepsThroughTheFolderAndWraps)
{
    EditorRig rig;
    const auto a = rig.writePreset ("Alpha", "tavrinel=\"10\"");
    rig.writePreset ("Beta", "tavrinel=\"20\"");
    rig.writePreset ("Gamma", "tavrinel=\"30\"");
    auto& editor = rig.openEditor();

    struct Step { int delta; const char* name; float amount; };
    // No match ("Default"): next gives the first file; previous gives the second-to-last.
    editor.stepPreset (1);
    EXPECT_EQ (rig.processor.getPresetName(), "Alpha");
    // From Alpha: Next gives Beta, then Gamma, then wraps back to Alpha, and Previous from Alpha
    // wraps to Gamma. Each load sets the amount to the value its file holds and puts the name in
    // the field.
    const Step steps[] = { { 1, "Beta", 20 }, { 1, "Gamma", 30 }, { 1, "Alpha", 10 }, { -1, "Gamma", 30 } };
    for (auto& s : steps)
    {
        editor.stepPreset (s.delta);
        EXPECT_EQ (rig.processor.getPresetName(), s.name);
        EXPECT_FLOAT_EQ (rig.raw (ids::amount), s.amount);
        EXPECT_EQ (editor.body.presetField.displayName, s.name);
    }

    // With the name back at Default no file matches, so Previous from three files lands on the
    // second-to-last, Beta, as the stepping rule test also shows.
    rig.processor.setPresetName ("Default");
    editor.stepPreset (-1);
    EXPECT_EQ (rig.processor.getPresetName(), "Beta");
    juce::ignoreUnused (a);
}

// Each step goes on from the file last tried, loaded or not, so broken files and two files of one name
// are passed and every file is reached by Next alone and by Previous alone. Files named "Bad..." are broken.
TEST (EditorPresets, SteppingPassesBrokenFilesAndSameNamePairs)
{
    using Names = std::vector<juce::String>;
    // files are written in this order, start is loaded before the editor opens (empty means it
    // opens at Default), and tried lists the file each step should reach.
    struct Case { Names files; juce::String start; int delta; Names tried; };
    const Names oneBroken { "Alpha.keshpr", "Bad.keshpr", "Gamma.keshpr" };
    const Names twoBroken { "Alpha.keshpr", "Bad1.keshpr", "Bad2.keshpr", "Gamma.keshpr" };
    const Names sameName { "w.keshpr", "x.keshp", "x.keshpr", "y.keshpr" };
    // With two broken files and no match, Previous starts at the second-to-last file, Bad2. It
    // then goes on through Bad1 and Alpha and wraps to Gamma, never stopping on a broken file.
    const Case cases[] = {
        { oneBroken, "", 1, { "Alpha.keshpr", "Bad.keshpr", "Gamma.keshpr", "Alpha.keshpr" } },
        { oneBroken, "Gamma.keshpr", -1, { "Bad.keshpr", "Alpha.keshpr", "Gamma.keshpr" } },
        { twoBroken, "", 1, { "Alpha.keshpr", "Bad1.keshpr", "Bad2.keshpr", "Gamma.keshpr", "Alpha.keshpr" } },
        { twoBroken, "", -1, { "Bad2.keshpr", "Bad1.keshpr", "Alpha.keshpr", "Gamma.keshpr", "Bad2.keshpr" } },
        { sameName, "y.keshpr", -1, { "x.keshpr", "x.keshp", "w.keshpr", "y.keshpr" } },
        { sameName, "w.keshpr", 1, { "x.keshp", "x.keshpr", "y.keshpr", "w.keshpr" } },
        { { "Bad1.keshpr", "Bad2.keshpr" }, "", 1, { "Bad1.keshpr", "Bad2.keshpr", "Bad1.keshpr" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files[0] + " ... " + c.start + " " + juce::String (c.delta));
        EditorRig rig;
        // File i gets an amount of 10 times (i + 1), so Gamma in oneBroken, at position 2, loads
        // 30; files starting with Bad get a root that is not a preset.
        for (int i = 0; i < (int) c.files.size(); ++i)
            rig.presetFolder().getChildFile (c.files[(size_t) i])
                .replaceWithText (c.files[(size_t) i].startsWith ("Bad")
                                      ? "<NotAPreset/>"
                                      : "<TavrinelPreset><Params tavrinel=\"" + juce::String (10 * (i + 1)) + "\"/></TavrinelPreset>");
        if (c.start.isNotEmpty())
        {
            ASSERT_TRUE (rig.processor.loadPreset (rig.presetFolder().getChildFile (c.start)));
        }
        auto& editor = rig.openEditor();
        // The listing is read once, so the index currentPresetIndex returns after each step picks
        // out the file that step tried.
        const auto files = rig.processor.listPresets();

        for (const auto& expected : c.tried)
        {
            const auto nameBefore = rig.processor.getPresetName();
            const auto amountBefore = rig.raw (ids::amount);
            // The toast is hidden before each step so that its visibility reflects only this step.
            editor.toast.setVisible (false);
            editor.stepPreset (c.delta);

            const auto tried = files[rig.processor.currentPresetIndex (files)];
            EXPECT_EQ (tried.getFileName(), expected);
            const bool broken = expected.startsWith ("Bad");
            EXPECT_EQ (editor.toast.isVisible(), broken);
            // A broken file moves the position on but keeps the name and amount from before the
            // step; a good file takes its own name without extension.
            EXPECT_EQ (rig.processor.getPresetName(), broken ? nameBefore : tried.getFileNameWithoutExtension());
            // The amount follows the file's place in the write order, not in the listing, so the
            // index is looked up in c.files.
            const auto index = (int) std::distance (c.files.begin(), std::find (c.files.begin(), c.files.end(), expected));
            EXPECT_FLOAT_EQ (rig.raw (ids::amount), broken ? amountBefore : 10.0f * (float) (index + 1));
        }
    }
}

TEST (EditorPresets, IndexRuleForStepping)
{
    struct Case { int current, delta, count, index; };
    // Every case fits current plus delta wrapped into 0 to count - 1, with -1 for no match. For
    // example, -1 and -1 over 3 gives -2, which wraps to 1, and 2 plus 1 over 3 wraps to 0.
    for (auto c : { Case { -1, 1, 3, 0 }, Case { -1, -1, 3, 1 }, Case { 2, 1, 3, 0 }, Case { 0, -1, 3, 2 }, Case { -1, -1, 1, 0 },
                    Case { -1, 1, 1, 0 }, Case { 0, 1, 1, 0 } })
        EXPECT_EQ (TavrinelEditor::stepIndex (c.current, c.delta, c.count), c.index) << c.current << " " << c.delta;
}

TEST (EditorPresets, EmptyFolderAndUnreadableFilesShowAToastAndChangeNothing)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    // With an empty folder there is nothing to load: a toast shows and no undo transaction is
    // opened.
    editor.stepPreset (1);
    EXPECT_TRUE (editor.toast.isVisible());
    EXPECT_FALSE (editor.body.undoButton.isEnabled()) << "no transaction for an empty folder";

    rig.setReal (ids::amount, 25.0f);
    // The only file is unreadable, so stepping keeps the amount at 25 and the name at Default and
    // shows the toast again.
    const auto broken = rig.presetFolder().getChildFile ("Broken.keshpr");
    broken.replaceWithText ("<NotAPreset/>");
    editor.stepPreset (1);
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 25.0f);
    EXPECT_EQ (rig.processor.getPresetName(), "Default");
    EXPECT_TRUE (editor.toast.isVisible());
}

TEST (EditorPresets, SaveWritesTheFileNamesThePresetAndMarksLaterChanges)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    rig.setReal (ids::amount, 42.0f);
    // An empty file as the target writes nothing to the preset folder.
    editor.savePresetTo ({});
    EXPECT_TRUE (rig.processor.listPresets().isEmpty()) << "a dismissed dialog writes nothing";

    // The extension is typed in upper case, yet the file written ends in lower-case .keshpr, and
    // the field takes the name without it.
    editor.savePresetTo (rig.presetFolder().getChildFile ("Mine.KESHPR"));
    const auto files = rig.processor.listPresets();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Mine.keshpr");
    EXPECT_EQ (editor.body.presetField.displayName, "Mine");
    EXPECT_FALSE (editor.body.presetField.modified);

    // The mark compares the current values with the saved preset after each refreshState: 43 sets
    // it and going back to 42 clears it.
    rig.setReal (ids::amount, 43.0f);
    editor.refreshState();
    EXPECT_TRUE (editor.body.presetField.modified);
    rig.setReal (ids::amount, 42.0f);
    editor.refreshState();
    EXPECT_FALSE (editor.body.presetField.modified);

    // Opening a file that does not exist leaves the current name as it was.
    editor.openPresetFrom (rig.presetFolder().getChildFile ("Missing.keshpr"));
    EXPECT_EQ (rig.processor.getPresetName(), "Mine");
}

// A save that writes nothing says so, and leaves the name and the mark as they were: the user must not believe
// the preset is saved.
TEST (EditorPresets, AFailedSaveShowsAToastAndChangesNothing)
{
    EditorRig rig;
    rig.writePreset ("Warm", "tavrinel=\"30\"");
    auto& editor = rig.openEditor();
    // Loading Warm and then moving the amount to 55 sets the mark, so a failed save can be seen to
    // keep it.
    editor.stepPreset (1);
    rig.setReal (ids::amount, 55.0f);
    editor.refreshState();
    ASSERT_TRUE (editor.body.presetField.modified);

    const auto folder = rig.presetFolder();
    // A directory with the exact file name the save would use blocks that name.
    ASSERT_TRUE (folder.getChildFile ("Taken.keshpr").createDirectory());
    // A recursive listing taken here shows that no failed save creates a file or folder anywhere
    // under the preset folder.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true);

    // A folder typed into the name that does not exist, a folder where the file would go, a name of blanks.
    for (auto* typed : { "Drums/Kick Punch", "Taken", "   " })
    {
        SCOPED_TRACE (typed);
        editor.toast.setVisible (false);
        editor.savePresetTo (folder.getChildFile (typed));
        EXPECT_TRUE (editor.toast.isVisible());
        EXPECT_EQ (editor.toast.message, "This preset couldn't be saved");
        EXPECT_EQ (editor.body.presetField.displayName, "Warm");
        EXPECT_TRUE (editor.body.presetField.modified);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true), before);
    }

    editor.toast.setVisible (false);
    // A plain name inside the folder saves without a toast and renames the field.
    editor.savePresetTo (folder.getChildFile ("Kick Punch"));
    EXPECT_FALSE (editor.toast.isVisible()) << "a save that works says nothing";
    EXPECT_EQ (editor.body.presetField.displayName, "Kick Punch");
}

// The field shortens a long name, so its tooltip gives the whole of it.
TEST (EditorPresets, FieldTooltipGivesTheWholeName)
{
    EditorRig rig;
    const juce::String name ("Very Long Preset Name For The Mastering Chain With Every Stage Engaged");
    rig.writePreset (name, "tavrinel=\"30\"");
    auto& editor = rig.openEditor();
    editor.stepPreset (1);
    // The whole name is kept in displayName, and the tooltip carries the same string.
    ASSERT_EQ (editor.body.presetField.displayName, name);
    EXPECT_TRUE (editor.body.presetField.getTooltip().contains (name));
}

// JUCE's own windows that the editor opens (the file dialog, its questions) draw names in any script while the
// editor is open; once it is closed, JUCE's own look is back.
TEST (EditorPresets, StockDialogsDrawNamesInAnyScriptWhileTheEditorIsOpen)
{
    // Two characters outside the interface face are drawn in the default face in the given style.
    // Different ink means each came out as its own glyph rather than as one shared placeholder.
    const auto drawsThem = [] (int style)
    {
        const juce::Font stock (15.0f, style); // the default face, as the dialog's parts ask for it
        const auto characters = test::charactersBeyondTheInterfaceFace();
        return test::inkOf (test::textPicture (characters[0], stock)) != test::inkOf (test::textPicture (characters[1], stock));
    };

    EditorRig rig;
    rig.openEditor();
    EXPECT_TRUE (drawsThem (juce::Font::plain));
    EXPECT_TRUE (drawsThem (juce::Font::bold));
    rig.closeEditor();
    // typeid compares the dynamic type, so this holds only when the default look is plain
    // LookAndFeel_V4 again and not a subclass the editor installed.
    EXPECT_TRUE (typeid (juce::LookAndFeel::getDefaultLookAndFeel()) == typeid (juce::LookAndFeel_V4));
}

TEST (EditorPresets, ModifiedMarkOutlivesTheEditorAndTravelsWithTheHostsState)
{
    EditorRig rig;
    // The preset file holds an amount of 30 and an Oversampling value.
    rig.writePreset ("Warm", "tavrinel=\"30\" Oversampling=\"0\"");
    auto* editor = &rig.openEditor();
    const auto marked = [&] { editor->refreshState(); return editor->body.presetField.modified; };

    // At Default there is no preset to compare against, so even a changed amount leaves the mark
    // off.
    rig.setReal (ids::amount, 55.0f);
    EXPECT_FALSE (marked()) << "never for Default";
    editor->stepPreset (1);
    EXPECT_FALSE (marked());
    // The file lists Oversampling, yet changing it does not set the mark.
    rig.setReal (ids::oversampling, 4.0f);
    EXPECT_FALSE (marked()) << "a setting the preset leaves alone";
    rig.setReal (ids::amount, 55.0f);
    EXPECT_TRUE (marked());

    // openEditor builds a new editor, and it reads the mark back from the processor rather than
    // starting clear.
    editor = &rig.openEditor();
    EXPECT_TRUE (editor->body.presetField.modified) << "a reopened editor";

    juce::MemoryBlock saved;
    rig.processor.getStateInformation (saved);
    const auto restore = [&] (const juce::MemoryBlock& blob) { rig.processor.setStateInformation (blob.getData(), (int) blob.getSize()); };
    juce::MemoryBlock fresh;
    // The state of a new processor serves as a reset to Default with no mark.
    TavrinelProcessor().getStateInformation (fresh);
    restore (fresh);
    EXPECT_EQ (rig.processor.getPresetName(), "Default");
    EXPECT_FALSE (marked());

    restore (saved);
    EXPECT_TRUE (marked()) << "after the host reloads its session";
    EXPECT_EQ (editor->body.presetField.displayName, "Warm");
    rig.setReal (ids::amount, 30.0f);
    EXPECT_FALSE (marked()) << "back at the preset's values";

    // A session saved before the mark was kept: the name comes back, with nothing to compare against.
    auto tree = juce::ValueTree::readFromData (static_cast<const char*> (saved.getData()) + 4, saved.getSize() - 4);
    // The preset's stored values sit in a Params child whose role is preset; removing it and
    // writing the tree again behind the tag gives a session without them.
    EXPECT_TRUE (tree.getChildWithProperty ("role", "preset").hasType ("Params"));
    tree.removeChild (tree.getChildWithProperty ("role", "preset"), nullptr);
    juce::MemoryOutputStream older;
    older.write ("TAV2", 4);
    tree.writeToStream (older);
    // The amount differs from the preset's 30, but with no stored values to compare against, the
    // restored session shows the name unmarked.
    rig.setReal (ids::amount, 55.0f);
    restore (older.getMemoryBlock());
    EXPECT_EQ (rig.processor.getPresetName(), "Warm");
    EXPECT_FALSE (marked());
}

TEST (EditorPresets, SaveDialogStartsAtALegalName)
{
    struct Case { const char* name; const char* file; };
    // Path separators and dots are dropped, so "../../etc/passwd" becomes "etcpasswd". A name left
    // empty, such as "..", becomes "Preset".
    for (auto c : { Case { "Warm bus", "Warm bus" }, Case { "../../etc/passwd", "etcpasswd" }, Case { "..", "Preset" },
                    Case { "", "Preset" }, Case { "a/b", "ab" } })
        EXPECT_EQ (TavrinelEditor::legalPresetFileName (c.name), c.file) << c.name;
}

TEST (EditorAB, SwitchingSwapsSlotsAndAlwaysClearsThePeakHolds)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    auto& in = rig.processor.engine.inputMeter;
    auto& out = rig.processor.engine.outputMeter;

    in.maxTruePeakDb = -3.0f;
    out.maxTruePeakDb = -1.0f;
    // Switching to the side already shown creates no other slot, but both meters' true-peak holds
    // still fall back to -120.
    editor.switchSlot (false); // the side already shown
    EXPECT_FALSE (rig.processor.otherSlotParams.isValid());
    EXPECT_EQ (in.maxTruePeakDb.load(), -120.0f);
    EXPECT_EQ (out.maxTruePeakDb.load(), -120.0f);

    rig.setReal (ids::amount, 70.0f);
    // Copy puts A's 70 on B and starts a flash. The test waits for the flash to end so its timer
    // is gone before the rig is destroyed.
    editor.copySlot();
    EXPECT_TRUE (editor.body.copyButton.flashing);
    test::waitFor ([&] { return ! editor.body.copyButton.flashing; }); // the flash's timer must not outlive the test
    EXPECT_FALSE (editor.body.copyButton.flashing);
    editor.switchSlot (true);
    EXPECT_EQ (rig.processor.currentSlot, 1);
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 70.0f) << "copy then switch changes nothing";

    // B is set to 20 and the view switches to A at 70. One undo returns to B at 20, so the switch
    // and the side shown undo together.
    rig.setReal (ids::amount, 20.0f);
    editor.switchSlot (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 70.0f);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 20.0f) << "a switch is one undo step";
}

// A/B compare with undo, through the editor's own actions: a click on the switch, the amount knob, Copy, a preset
// and Ctrl+Z / Ctrl+Shift+Z, and the host restoring a state in either form. Whatever is undone or redone, each side
// keeps its own setting: the side lit shows its values, and the other side holds what it held at that point. No
// undo reaches back across a restore.
enum class ABAct { clickSwitch, knobTo81, copy, loadPreset, undo, redo, restoreOlderForm, restoreCurrentForm };

// An act and what follows it: the side lit, the amount shown and the amount the other side holds.
struct ABStep
{
    ABAct act;
    bool bLit;
    float shown, otherHolds;
};

// The scoped drag notification wraps the change in a drag start and end, so the knob change
// arrives as one user gesture.
void turnAmountKnob (TavrinelEditor& editor, float value)
{
    auto& slider = editor.body.amountKnob.slider;
    const juce::Slider::ScopedDragNotification drag (slider);
    slider.setValue (value, juce::sendNotificationSync);
}

// A press at 5, 5 inside the switch goes through its own mouseDown, the path a click takes.
void clickABSwitch (TavrinelEditor& editor)
{
    editor.body.abSwitch.mouseDown (test::mouseAt (editor.body.abSwitch, 5.0f, 5.0f));
}

// A host's state with B current at an amount of 20 and A holding 10, in the older or the current form.
juce::MemoryBlock hostState (ABAct form)
{
    // Both forms describe the same state: B current at 20 with A holding 10. The older form comes
    // from the stored legacy bytes.
    if (form == ABAct::restoreOlderForm)
    {
        const auto bytes = test::LegacyBlob().bytes();
        return { bytes.data(), bytes.size() };
    }
    // A separate processor sets A to 10, switches to B and sets 20, so its saved state is in the
    // current form.
    TavrinelProcessor source;
    auto& amount = *source.apvts.getParameter (ids::amount);
    amount.setValueNotifyingHost (amount.convertTo0to1 (10.0f));
    source.switchSlot (true);
    amount.setValueNotifyingHost (amount.convertTo0to1 (20.0f));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void perform (TavrinelEditor& editor, ABAct act)
{
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the same key presses reach
    // undo and redo on each platform.
    const auto command = juce::ModifierKeys::commandModifier;
    switch (act)
    {
        case ABAct::clickSwitch: clickABSwitch (editor); break;
        case ABAct::knobTo81: turnAmountKnob (editor, 81.0f); break;
        case ABAct::copy: editor.copySlot(); break;
        case ABAct::loadPreset: editor.stepPreset (1); break;
        case ABAct::undo: editor.keyPressed (juce::KeyPress ('z', command, 0)); break;
        case ABAct::redo: editor.keyPressed (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)); break;
        // Both restore acts share one path; hostState chooses the form from the act.
        case ABAct::restoreOlderForm:
        case ABAct::restoreCurrentForm:
        {
            const auto state = hostState (act);
            editor.processorRef.setStateInformation (state.getData(), (int) state.getSize());
            break;
        }
    }
}

TEST (EditorAB, UndoAndRedoKeepEachSidesSettingOnItsSide)
{
    using enum ABAct;
    struct Case
    {
        const char* name;
        std::vector<ABStep> steps;
    };
    // From A at 21 shown and B holding 72.
    const Case cases[] = {
        { "undo right after a switch", { { clickSwitch, true, 72, 21 }, { undo, false, 21, 72 } } },
        { "a switch undone and redone", { { clickSwitch, true, 72, 21 }, { undo, false, 21, 72 }, { redo, true, 72, 21 } } },
        { "an edit on B, undos back past the switch, redos",
          { { clickSwitch, true, 72, 21 }, { knobTo81, true, 81, 21 }, { undo, true, 72, 21 }, { undo, false, 21, 72 },
            { redo, true, 72, 21 }, { redo, true, 81, 21 } } },
        { "Copy undone and redone", { { copy, false, 21, 21 }, { undo, false, 21, 72 }, { redo, false, 21, 21 } } },
        { "Copy on B, then undos back past the switch",
          { { clickSwitch, true, 72, 21 }, { copy, true, 72, 72 }, { undo, true, 72, 21 }, { undo, false, 21, 72 } } },
        { "a switch, a preset, then undos",
          { { clickSwitch, true, 72, 21 }, { loadPreset, true, 40, 21 }, { undo, true, 72, 21 }, { undo, false, 21, 72 } } },
        { "a switch, a restore of the older form, then undos and redos",
          { { clickSwitch, true, 72, 21 }, { restoreOlderForm, true, 20, 10 }, { undo, true, 20, 10 }, { redo, true, 20, 10 },
            { knobTo81, true, 81, 10 }, { undo, true, 20, 10 }, { undo, true, 20, 10 }, { redo, true, 81, 10 } } },
        { "a switch, a restore of the current form, then undos and redos",
          { { clickSwitch, true, 72, 21 }, { restoreCurrentForm, true, 20, 10 }, { undo, true, 20, 10 }, { redo, true, 20, 10 },
            { knobTo81, true, 81, 10 }, { undo, true, 20, 10 }, { undo, true, 20, 10 }, { redo, true, 81, 10 } } },
    };

    // In the restore cases, undo and redo right after the restore leave 20 and 10 in place. After
    // the knob moves to 81, one undo returns to 20 and a second stays there, because no undo
    // reaches back across the restore; redo then brings back 81.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        rig.writePreset ("Forty", "tavrinel=\"40\"");
        auto& editor = rig.openEditor();
        const auto shown = [&] { return rig.raw (ids::amount); };

        // A set to 21 and B to 72, each with the knob, A shown.
        turnAmountKnob (editor, 21.0f);
        // Each switch click moves the knob onto the other side, so the setup ends on A showing 21
        // with B holding 72.
        clickABSwitch (editor);
        turnAmountKnob (editor, 72.0f);
        clickABSwitch (editor);
        ASSERT_FALSE (editor.body.abSwitch.isB);
        ASSERT_FLOAT_EQ (shown(), 21.0f);

        // After each act, the switch, the processor's slot, the parameter, the knob and the other
        // slot's stored amount must all agree with the step.
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            perform (editor, step.act);
            EXPECT_EQ (editor.body.abSwitch.isB, step.bLit) << "after act " << i + 1;
            EXPECT_EQ (rig.processor.currentSlot == 1, step.bLit) << "after act " << i + 1;
            EXPECT_FLOAT_EQ (shown(), step.shown) << "after act " << i + 1;
            EXPECT_FLOAT_EQ ((float) editor.body.amountKnob.slider.getValue(), step.shown) << "after act " << i + 1;
            EXPECT_FLOAT_EQ ((float) rig.processor.otherSlotParams[ids::amount], step.otherHolds) << "after act " << i + 1;
        }

        // Switched to, the other side shows its setting, and coming back shows this one again.
        const auto& last = c.steps.back();
        // A final round trip checks that the other side really holds otherHolds, and that coming
        // back shows the same amount as before.
        clickABSwitch (editor);
        EXPECT_NE (editor.body.abSwitch.isB, last.bLit);
        EXPECT_FLOAT_EQ (shown(), last.otherHolds) << "the other side";
        clickABSwitch (editor);
        EXPECT_EQ (editor.body.abSwitch.isB, last.bLit);
        EXPECT_FLOAT_EQ (shown(), last.shown) << "back again";
    }
}

TEST (EditorSettings, RowsCarryTheirTextsKeysAndWidths)
{
    EditorRig rig;
    auto& sheet = rig.openEditor().settingsSheet;
    ASSERT_EQ (sheet.rows.size(), 5);
    struct Case { const char* label; const char* key; int width; };
    // Only Oversampling and Gain match carry a lock key; an empty key means the row cannot be
    // locked. Each widget has a fixed width.
    const Case cases[] = { { "Size", "", 132 }, { "Oversampling", "Oversampling", 230 }, { "Gain match  (Ctrl+G)", "AutoGainComp", 74 },
                           { "Tooltips  (Ctrl+H)", "", 74 }, { "Tavrinel 1.5.0", "", 84 } };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sheet.rows[i]->labelText, cases[i].label);
        EXPECT_EQ (sheet.rows[i]->lockKey, cases[i].key);
        EXPECT_EQ (sheet.rows[i]->widgetWidth, cases[i].width);
    }
}

TEST (EditorSettings, AboutPageSmallPrintNamesTheFormatsTheFrameworkAndTheMaker)
{
    const auto info = TavrinelEditor::aboutInfo();
    juce::StringArray expected { "Interface set in Open Sans, licensed under the Apache License, Version 2.0.",
                                 "VST is a trademark of Steinberg Media Technologies GmbH." };
#if JucePlugin_Build_AU
    expected.add ("Audio Units is a trademark of Apple Inc.");
#endif
    expected.add ("Built with the JUCE framework.");
    // One more credit than expected: the rights line comes last.
    ASSERT_EQ (info.credits.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (info.credits[i], expected[i]);

    // The maker's rights with the year of the build, last.
    const auto rights = info.credits[expected.size()];
    EXPECT_TRUE (rights.startsWith (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 "))));
    // After a two-character prefix come four digits for the build year, then the fixed text.
    EXPECT_TRUE (rights.substring (2, 6).containsOnly ("0123456789")) << rights;
    EXPECT_EQ (rights.substring (6), " Keshware. All rights reserved.");

    // Above the small print, no company but the maker, no framework and no website.
    for (auto& line : info.lines)
        for (auto* name : { "JUCE", "Steinberg", "Apple", "VST", "http", "www", ".com" })
            EXPECT_FALSE (line.containsIgnoreCase (name)) << line;

    // The card holds every line: the page is laid out whole in the panel.
    const bool withLink = info.linkUrl.isNotEmpty();
    const auto layout = kesh::ui::SettingsSheet::layoutFor (712, 560, 5, true, info.lines.size(), info.credits.size(), withLink);
    // The card grows 19 per credit and 24 per line on a base of 181, or 211 with a link. For
    // example, 4 credits and 3 lines with no link give 76 + 72 + 181 = 329.
    EXPECT_EQ (layout.card.getHeight(), info.credits.size() * 19 + info.lines.size() * 24 + (withLink ? 211 : 181));
}

TEST (EditorSettings, SizeStepsByTenthsWithinTheFloorAndTheDisplay)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    // Capping the scale at 1.1 here stands in for the largest size the display allows.
    editor.maxScale = 1.1f;
    editor.stepSize (1);
    // The base size is 712 by 560, so 1.1 gives 783 (from 783.2) by 616.
    EXPECT_EQ (editor.getWidth(), 783);
    EXPECT_EQ (editor.getHeight(), 616);
    editor.stepSize (1);
    EXPECT_EQ (editor.getWidth(), 783) << "the display's cap";
    editor.stepSize (-1);
    EXPECT_EQ (editor.getWidth(), 712);
    EXPECT_EQ (editor.getHeight(), 560);
    // Six steps down from 1.0 stop at the 0.7 floor after three: 712 times 0.7 gives 498 and 560
    // times 0.7 gives 392.
    for (int i = 0; i < 6; ++i)
        editor.stepSize (-1);
    EXPECT_EQ (editor.getWidth(), 498);
    EXPECT_EQ (editor.getHeight(), 392);

    struct Case { float scale; int direction; float expected; };
    // The cases fit a scale rounded to the nearest tenth, then moved one tenth and held between
    // 0.7 and the cap. 1.25 rounds to 1.3 and steps to 1.4, 0.99999 counts as 1.0 and steps to
    // 1.1, and 1.95 would pass 2.0 so it stays at 2.0.
    for (auto c : { Case { 0.99999f, 1, 1.1f }, Case { 1.0997f, -1, 1.0f }, Case { 0.75f, -1, 0.7f }, Case { 1.95f, 1, 2.0f },
                    Case { 1.25f, 1, 1.4f } })
        EXPECT_FLOAT_EQ (TavrinelEditor::steppedScale (c.scale, c.direction, 2.0f), c.expected) << c.scale;
}

TEST (EditorSettings, OversamplingRowJoinsTheCurrentUndoStep)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    // The toggle opens an undo step, and the oversampling change below joins it.
    editor.toggleParam (ids::autoGainComp);
    auto* row = editor.settingsSheet.rows[1];
    auto* selector = dynamic_cast<kesh::ui::Segmented*> (row->widget.get());
    ASSERT_NE (selector, nullptr);
    selector->onChange (4);
    EXPECT_FLOAT_EQ (rig.raw (ids::oversampling), 4.0f);

    // One undo reverts both changes: oversampling goes back to 3 and gain match to 1, its value
    // before the toggle.
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::oversampling), 3.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::autoGainComp), 1.0f);
}

TEST (EditorSettings, LocksTravelWithPresetsAndTooltipsPersist)
{
    EditorRig rig;
    // The preset sets Oversampling to 1 and gain match off.
    rig.writePreset ("Os", "Oversampling=\"1\" AutoGainComp=\"0\"");
    {
        auto& editor = rig.openEditor();
        editor.stepPreset (1);
        // While unlocked, loading the preset leaves oversampling at 3.
        EXPECT_FLOAT_EQ (rig.raw (ids::oversampling), 3.0f) << "unlocked: the preset does not carry it";

        editor.settings.set ("lock.Oversampling", true);
        // With one file, stepping again reloads the same file, as stepIndex of 0, 1 over 1 gives
        // 0. Now the locked Oversampling comes from the preset, while the unlocked gain match
        // keeps 1.
        editor.stepPreset (1);
        EXPECT_FLOAT_EQ (rig.raw (ids::oversampling), 1.0f);
        EXPECT_FLOAT_EQ (rig.raw (ids::autoGainComp), 1.0f);

        editor.setTooltipsEnabled (false);
    }
    // The new editor reads both the tooltip choice and the lock from the stored settings, so it
    // has no tooltip window and the lock is still on.
    auto& next = rig.openEditor();
    EXPECT_EQ (next.tooltipWindow, nullptr);
    EXPECT_TRUE (next.settings.props.getBoolValue ("lock.Oversampling", false));
}
} // namespace
