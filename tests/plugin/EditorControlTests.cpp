// The editor's controls: toggles and slider gestures with undo, keyboard shortcuts and the gain link.
#include "EditorRig.h"

#include "plugin/ParameterIds.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
namespace ids = ParameterIds;

juce::KeyPress command (int key, juce::ModifierKeys extra = {})
{
    return juce::KeyPress (key, juce::ModifierKeys (juce::ModifierKeys::commandModifier | extra.getRawFlags()), 0);
}

TEST (EditorToggles, EachToggleIsOneUndoStepForThatParameterAlone)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    for (auto* id : { ids::bypass, ids::link, ids::autoGainComp, ids::clip })
    {
        const float before = rig.raw (id);
        editor.toggleParam (id);
        EXPECT_NE (rig.raw (id), before) << id;
    }

    // Undo walks back one toggle at a time, newest first.
    const char* order[] = { ids::clip, ids::autoGainComp, ids::link, ids::bypass };
    const float defaults[] = { 0.0f, 1.0f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        editor.undoStep (false);
        EXPECT_FLOAT_EQ (rig.raw (order[i]), defaults[i]) << order[i];
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE (rig.raw (order[j]), defaults[j]) << order[j] << " moved with " << order[i];
    }
}

TEST (EditorToggles, AKnobDragAfterAToggleIsAStepOfItsOwn)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleParam (ids::link);
    editor.body.amountKnob.slider.onDragStart();
    rig.setReal (ids::amount, 60.0f);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 0.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::link), 1.0f);
}

TEST (EditorToggles, AClipperCharacterPickIsAStepOfItsOwn)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleParam (ids::link);
    editor.toggleClipPanel();
    editor.clipPanel.characterSelector.onChange (2);
    EXPECT_FLOAT_EQ (rig.raw (ids::clipMode), 2.0f);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::clipMode), 0.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::link), 1.0f);
}

// Slider gestures as the user makes them, each at a time of its own (ms from an arbitrary start), so the
// grouping of wheel events does not depend on how fast the test runs.
enum class Control { amount, input, softness };
enum class Move { wheel, drag, doubleClick, toggle };
struct Gesture
{
    Move move;
    Control control;
    int atMs;
};

kesh::ui::FineSlider& sliderOf (TavrinelEditor& editor, Control c)
{
    switch (c)
    {
        case Control::amount: return editor.body.amountKnob.slider;
        case Control::input: return editor.body.inputKnob.slider;
        case Control::softness: break;
    }
    return editor.clipPanel.softnessSlider;
}

void perform (TavrinelEditor& editor, const Gesture& g)
{
    auto& s = sliderOf (editor, g.control);
    const auto at = [] (int ms) { return juce::Time (1'700'000'000'000LL + ms); };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> centre = s.getLocalBounds().getCentre().toFloat();
    switch (g.move)
    {
        case Move::wheel:
        {
            juce::MouseWheelDetails details {};
            details.deltaY = 0.05f;
            s.mouseWheelMove (test::mouseAt (s, centre, {}, centre, 1, at (g.atMs)), details);
            break;
        }
        case Move::drag:
            s.mouseDown (test::mouseAt (s, centre, left, centre, 1, at (g.atMs)));
            for (int i = 1; i <= 5; ++i)
                s.mouseDrag (test::mouseAt (s, centre + juce::Point<float> (4.0f * (float) i, 0.0f), left, centre, 1, at (g.atMs + 20 * i)));
            s.mouseUp (test::mouseAt (s, centre + juce::Point<float> (20.0f, 0.0f), left, centre, 1, at (g.atMs + 120)));
            break;
        case Move::doubleClick:
        {
            // Off the centre, so the softness slider's press moves it before the reset.
            const auto p = centre + juce::Point<float> (-30.0f, 0.0f);
            s.mouseDown (test::mouseAt (s, p, left, p, 1, at (g.atMs)));
            s.mouseUp (test::mouseAt (s, p, left, p, 1, at (g.atMs + 60)));
            s.mouseDown (test::mouseAt (s, p, left, p, 2, at (g.atMs + 150)));
            s.mouseUp (test::mouseAt (s, p, left, p, 2, at (g.atMs + 210)));
            s.mouseDoubleClick (test::mouseAt (s, p, {}, p, 2, at (g.atMs + 210)));
            break;
        }
        case Move::toggle:
            editor.toggleParam (ids::bypass);
            break;
    }
}

TEST (EditorUndoSteps, AScrollADragAndADoubleClickAreOneStepEach)
{
    using enum Move;
    using enum Control;
    struct Case
    {
        const char* name;
        std::vector<Gesture> gestures;
        int steps;
    };
    const auto scroll = [] (Control c, int count, int fromMs, int apartMs)
    {
        std::vector<Gesture> g;
        for (int i = 0; i < count; ++i)
            g.push_back ({ wheel, c, fromMs + i * apartMs });
        return g;
    };
    const auto join = [] (std::vector<Gesture> a, const std::vector<Gesture>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        { "one wheel event", scroll (amount, 1, 0, 0), 1 },
        { "5 wheel events 80 ms apart", scroll (amount, 5, 0, 80), 1 },
        { "a 20-event trackpad flick, 15 ms apart", scroll (input, 20, 0, 15), 1 },
        { "a long scroll, each pause shorter than half a second", scroll (amount, 8, 0, 450), 1 },
        { "3 wheel events 600 ms apart", scroll (amount, 3, 0, 600), 3 },
        { "a scroll, a pause, a scroll", join (scroll (amount, 4, 0, 50), scroll (amount, 4, 800, 50)), 2 },
        { "the softness slider scrolled", scroll (softness, 6, 0, 40), 1 },
        { "scrolling amount, input, amount", { { wheel, amount, 0 }, { wheel, input, 100 }, { wheel, amount, 200 } }, 3 },
        { "a drag of 5 moves", { { drag, amount, 0 } }, 1 },
        { "two drags", { { drag, amount, 0 }, { drag, amount, 300 } }, 2 },
        { "a scroll right after a drag", { { drag, amount, 0 }, { wheel, amount, 150 }, { wheel, amount, 200 } }, 2 },
        { "a drag right after a scroll", { { wheel, amount, 0 }, { drag, amount, 100 } }, 2 },
        { "a double-click on a knob", { { doubleClick, amount, 0 } }, 1 },
        { "a double-click on the softness slider", { { doubleClick, softness, 0 } }, 1 },
        { "a scroll, then a double-click", { { wheel, input, 0 }, { doubleClick, input, 100 } }, 2 },
        { "a toggle in the middle of a scroll", { { wheel, amount, 0 }, { toggle, amount, 50 }, { wheel, amount, 100 } }, 3 },
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.setReal (ids::amount, 50.0f);
        rig.setReal (ids::inputGain, 5.0f);
        rig.setReal (ids::clipKnee, 30.0f);
        auto& editor = rig.openEditor();
        editor.toggleClipPanel(); // lays the softness slider out
        editor.flushToUndoHistory();
        rig.processor.undoManager.clearUndoHistory();

        for (auto& g : c.gestures)
            perform (editor, g);
        editor.flushToUndoHistory();
        EXPECT_EQ (rig.processor.undoManager.getUndoDescriptions().size(), c.steps) << c.name;

        // Each step holds all of its gesture: undoing them all brings every control back.
        for (int i = 0; i < c.steps; ++i)
            editor.undoStep (false);
        EXPECT_FLOAT_EQ (rig.raw (ids::amount), 50.0f) << c.name;
        EXPECT_FLOAT_EQ (rig.raw (ids::inputGain), 5.0f) << c.name;
        EXPECT_FLOAT_EQ (rig.raw (ids::clipKnee), 30.0f) << c.name;
        EXPECT_FLOAT_EQ (rig.raw (ids::bypass), 0.0f) << c.name;
    }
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
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (editor.settingsSheet.isVisible());
    EXPECT_TRUE (editor.keyPressed (escape)); // the sheet first
    EXPECT_FALSE (editor.settingsSheet.isVisible());
    EXPECT_TRUE (editor.clipPanel.isVisible());
    EXPECT_TRUE (editor.keyPressed (escape)); // then the clip panel
    EXPECT_FALSE (editor.clipPanel.isVisible());
    EXPECT_FALSE (editor.body.clipLed.menuOpen);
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

    userMoves (editor, false, -20.0f); // the output drives the input the same way
    EXPECT_NEAR (rig.raw (ids::inputGain), 20.0f, 0.005f);
}

TEST (GainLink, AutomationRebasesTheSumInsteadOfMovingTheOtherGain)
{
    EditorRig rig;
    rig.setReal (ids::link, 1.0f);
    auto& editor = rig.openEditor();
    editor.body.inputKnob.slider.lastInteractionMs = juce::Time::getMillisecondCounter() - 10000;

    rig.setReal (ids::inputGain, 12.0f); // the host, not the user
    EXPECT_FLOAT_EQ (rig.raw (ids::outputGain), 0.0f);
    EXPECT_FLOAT_EQ (editor.linkSum, 12.0f);

    userMoves (editor, true, 6.0f); // the next user move keeps the new sum
    EXPECT_NEAR (rig.raw (ids::outputGain), 6.0f, 0.005f);
}

TEST (GainLink, OpensNoUndoTransactionOfItsOwn)
{
    EditorRig rig;
    rig.setReal (ids::link, 1.0f);
    auto& editor = rig.openEditor();
    editor.body.inputKnob.slider.onDragStart();
    userMoves (editor, true, 8.0f);
    rig.settle();
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ids::inputGain), 0.0f);
    EXPECT_FLOAT_EQ (rig.raw (ids::outputGain), 0.0f);
}
} // namespace
