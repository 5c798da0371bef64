// The editor's controls: toggles with undo, keyboard shortcuts and the gain link.
#include "EditorRig.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
namespace ids = ParameterIds;

// Every shortcut here needs the command modifier, and any extra flags are OR-ed onto it. The text
// character is left 0, so a press is matched by key code and modifiers alone.
juce::KeyPress command (int key, juce::ModifierKeys extra = {})
{
    return juce::KeyPress (key, juce::ModifierKeys (juce::ModifierKeys::commandModifier | extra.getRawFlags()), 0);
}

TEST (EditorToggles, EachToggleIsOneUndoStepForThatParameterAlone)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    // Each toggle must change the raw value. Otherwise the undo walk below would have nothing to
    // tell apart.
    for (auto* id : { ids::bypass, ids::link, ids::autoGainComp, ids::clip })
    {
        const float before = rig.raw (id);
        editor.toggleParam (id);
        EXPECT_NE (rig.raw (id), before) << id;
    }

    // Undo walks back one toggle at a time, newest first.
    const char* order[] = { ids::clip, ids::autoGainComp, ids::link, ids::bypass };
    // These are the values each parameter should return to once its toggle is undone. autoGainComp
    // starts at 1 and the other three at 0.
    const float defaults[] = { 0.0f, 1.0f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        editor.undoStep (false);
        EXPECT_FLOAT_EQ (rig.raw (order[i]), defaults[i]) << order[i];
        // Parameters further down the order were toggled earlier, so they must still differ from
        // their defaults. One undo step touches only the newest toggle.
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE (rig.raw (order[j]), defaults[j]) << order[j] << " moved with " << order[i];
    }
}

TEST (EditorToggles, AKnobDragAfterAToggleIsAStepOfItsOwn)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleParam (ids::link);
    {
        // The scoped drag notification brackets the change as one gesture, so the knob move
        // becomes a transaction separate from the toggle.
        const juce::Slider::ScopedDragNotification drag (editor.body.amountKnob.slider);
        editor.body.amountKnob.slider.setValue (60.0, juce::sendNotificationSync);
    }
    editor.undoStep (false);
    // One undo reverts only the drag: the amount returns to 0, and link keeps its toggled value of
    // 1.
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 0.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::link), 1.0f);
}

TEST (EditorToggles, AClipperCharacterPickIsAStepOfItsOwn)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleParam (ids::link);
    editor.toggleClipPanel();
    // The selector's callback is called directly with index 2, which the test expects to land as
    // clipMode 2.
    editor.clipPanel.characterSelector.onChange (2);
    EXPECT_FLOAT_EQ (rig.raw (ids::clipMode), 2.0f);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::clipMode), 0.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::link), 1.0f);
}

TEST (EditorShortcuts, CommandKeysActAndReportWhetherTheyWereUsed)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    struct Case { juce::KeyPress key; bool used; const char* toggled; };
    const Case cases[] = {
        { command ('B'), true, ids::bypass },
        { command ('b', juce::ModifierKeys::shiftModifier), true, ids::bypass }, // Shift does not matter for B
        { command ('G'), true, ids::autoGainComp },
        { command ('K'), true, ids::clip },
        { command ('L'), true, ids::link },
        { command ('Q'), false, nullptr },
        { juce::KeyPress ('B'), false, nullptr },                                // no command key
        { juce::KeyPress (juce::KeyPress::escapeKey), false, nullptr },          // nothing open
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false, nullptr },
    };
    for (auto& c : cases)
    {
        // The before value is only read when the case expects a parameter to flip; for other cases
        // the 0 is never compared.
        const float before = c.toggled != nullptr ? rig.raw (c.toggled) : 0.0f;
        EXPECT_EQ (editor.keyPressed (c.key), c.used) << c.key.getTextDescription();
        if (c.toggled != nullptr)
        {
            EXPECT_NE (rig.raw (c.toggled), before) << c.key.getTextDescription();
        }
    }
}

TEST (EditorShortcuts, UndoAndRedoKeys)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleParam (ids::clip);
    EXPECT_TRUE (editor.keyPressed (command ('Z')));
    EXPECT_FLOAT_EQ (rig.raw (ids::clip), 0.0f);
    EXPECT_TRUE (editor.keyPressed (command ('Z', juce::ModifierKeys::shiftModifier)));
    EXPECT_FLOAT_EQ (rig.raw (ids::clip), 1.0f);
    // Ctrl+Z takes clip back to 0, and the Ctrl+Y that follows must bring it to 1 again. That
    // makes Y a second redo key beside Shift+Z.
    editor.keyPressed (command ('Z'));
    EXPECT_TRUE (editor.keyPressed (command ('Y')));
    EXPECT_FLOAT_EQ (rig.raw (ids::clip), 1.0f);
}

TEST (EditorShortcuts, TooltipKeyFlipsTheWindowAndTheSetting)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    EXPECT_NE (editor.tooltipWindow, nullptr);
    EXPECT_TRUE (editor.keyPressed (command ('H')));
    EXPECT_EQ (editor.tooltipWindow, nullptr);
    // With true as the fallback, a false result can only come from a stored false. The check on
    // the next press uses false as the fallback for the same reason.
    EXPECT_FALSE (editor.settings.props.getBoolValue ("tooltips", true));
    editor.keyPressed (command ('H'));
    EXPECT_NE (editor.tooltipWindow, nullptr);
    EXPECT_TRUE (editor.settings.props.getBoolValue ("tooltips", false));
}

TEST (EditorShortcuts, EscapeClosesTheFirstOpenOverlay)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleClipPanel();
    EXPECT_TRUE (editor.body.clipLed.menuOpen);
    editor.toggleSettings();
    EXPECT_TRUE (editor.clipPanel.isVisible());
    EXPECT_TRUE (editor.settingsSheet.isVisible());

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // Escape with the command modifier is not used and closes nothing.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (editor.settingsSheet.isVisible());
    EXPECT_TRUE (editor.keyPressed (escape)); // the sheet first
    EXPECT_FALSE (editor.settingsSheet.isVisible());
    EXPECT_TRUE (editor.clipPanel.isVisible());
    EXPECT_TRUE (editor.keyPressed (escape)); // then the clip panel
    EXPECT_FALSE (editor.clipPanel.isVisible());
    EXPECT_FALSE (editor.body.clipLed.menuOpen);
    // With both overlays closed, Escape is reported unused.
    EXPECT_FALSE (editor.keyPressed (escape));

    // Opening the clip panel closes the sheet.
    editor.toggleSettings();
    editor.toggleClipPanel();
    EXPECT_FALSE (editor.settingsSheet.isVisible());
    EXPECT_TRUE (editor.clipPanel.isVisible());
}

// Moves one gain as the user would: the slider was just touched, so the link treats it as a user move.
void userMoves (TavrinelEditor& editor, bool input, float db)
{
    auto& knob = input ? editor.body.inputKnob : editor.body.outputKnob;
    // Stamping the slider's last interaction with the current time makes the link treat the change
    // as a user move. The automation test instead stamps a time ten seconds old.
    knob.slider.lastInteractionMs = juce::Time::getMillisecondCounter();
    knob.slider.setValue (db, juce::sendNotificationSync);
}

TEST (GainLink, KeepsTheSumWhileTheUserMovesOneGain)
{
    EditorRig rig;
    rig.setReal (ids::outputGain, -6.0f);
    rig.setReal (ids::link, 1.0f);
    auto& editor = rig.openEditor();

    struct Step { float input, output; };
    // The output starts at -6 and the input at 0, so the sum is -6. Input 10 gives output -16 and
    // input 36 gives -42. At input 40 the output would need -46, so it stays at -42. At 42 against
    // -42 the sum is 0, so input 30 gives -30.
    const Step walk[] = {
        { 10.0f, -16.0f },
        { 36.0f, -42.0f },
        { 40.0f, -42.0f }, // pinned: the output stays at its end
        { 42.0f, -42.0f }, // both at opposite ends: the remembered sum starts again from 0
        { 30.0f, -30.0f },
    };
    for (auto& s : walk)
    {
        userMoves (editor, true, s.input);
        EXPECT_FLOAT_EQ (rig.raw (ids::inputGain), s.input);
        EXPECT_NEAR (rig.raw (ids::outputGain), s.output, 0.005f) << "input " << s.input;
    }

    // Moving the output to -20 with the sum at 0 sets the input to 20.
    userMoves (editor, false, -20.0f); // the output drives the input the same way
    EXPECT_NEAR (rig.raw (ids::inputGain), 20.0f, 0.005f);
}

TEST (GainLink, AutomationRebasesTheSumInsteadOfMovingTheOtherGain)
{
    EditorRig rig;
    rig.setReal (ids::link, 1.0f);
    auto& editor = rig.openEditor();
    // A last interaction ten seconds old means the host's change below is not taken as a user
    // move.
    editor.body.inputKnob.slider.lastInteractionMs = juce::Time::getMillisecondCounter() - 10000;

    rig.setReal (ids::inputGain, 12.0f); // the host, not the user
    EXPECT_FLOAT_EQ (rig.raw (ids::outputGain), 0.0f);
    // The host's move rebases the sum to 12 + 0 rather than moving the output.
    EXPECT_FLOAT_EQ (editor.linkSum, 12.0f);

    userMoves (editor, true, 6.0f); // the next user move keeps the new sum
    // With the sum at 12, input 6 leaves the output at 12 - 6 = 6.
    EXPECT_NEAR (rig.raw (ids::outputGain), 6.0f, 0.005f);
}

TEST (GainLink, OpensNoUndoTransactionOfItsOwn)
{
    EditorRig rig;
    rig.setReal (ids::link, 1.0f);
    auto& editor = rig.openEditor();
    {
        const juce::Slider::ScopedDragNotification drag (editor.body.inputKnob.slider);
        userMoves (editor, true, 8.0f);
    }
    // Settling lets the store write both gains into its tree and so into the undo history before
    // the undo runs.
    rig.settle();
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::inputGain), 0.0f);
    // One undo restores both gains, so the linked output move joined the drag's own transaction.
    EXPECT_FLOAT_EQ (rig.raw (ids::outputGain), 0.0f);
}
} // namespace
