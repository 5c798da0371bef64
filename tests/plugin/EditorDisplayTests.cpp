// The editor in a real window on a display: keyboard focus, Escape and the shortcuts after typing, the preset list closing when focus
// leaves it, tooltips, real wheel events and their undo steps, and opening, resizing and closing the window.
// Run under a virtual display.
#include "EditorRig.h"
#include "GestureWatch.h"
#include "WindowedEditor.h"
#include "plugin/ParameterIds.h"
#include "support/FakeInput.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Windows map and take focus asynchronously.
using test::runFor;
using test::waitFor;
using test::WindowedEditor;
using test::hasDisplay;

class EditorOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display";
    }
};

TEST_F (EditorOnDisplay, EscapeGoesToTheFocusedOverlayThenToTheEditor)
{
    EditorRig rig;
    WindowedEditor window (rig);
    auto& editor = window.editor;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    editor.toggleSettings();
    EXPECT_TRUE (waitFor ([&] { return editor.settingsSheet.hasKeyboardFocus (true); }));
    editor.settingsSheet.showAboutPage();
    EXPECT_TRUE (window.press (escape));
    EXPECT_TRUE (editor.settingsSheet.isVisible()) << "Escape on the about page goes back";
    EXPECT_FALSE (editor.settingsSheet.aboutPage);
    EXPECT_TRUE (window.press (escape));
    EXPECT_FALSE (editor.settingsSheet.isVisible());

    editor.toggleClipPanel();
    EXPECT_TRUE (waitFor ([&] { return editor.clipPanel.hasKeyboardFocus (true); }));
    EXPECT_FALSE (window.press (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (editor.clipPanel.isVisible());
    EXPECT_TRUE (window.press (escape));
    EXPECT_FALSE (editor.clipPanel.isVisible());
    EXPECT_FALSE (editor.body.clipLed.menuOpen);

    // Nothing open: the key goes on to the host.
    EXPECT_FALSE (window.press (escape));
}

TEST_F (EditorOnDisplay, PresetListClosesWhenFocusLeavesIt)
{
    EditorRig rig;
    rig.writePreset ("One", "tavrinel=\"10\"");
    WindowedEditor window (rig);
    auto& editor = window.editor;

    editor.showPresets();
    ASSERT_TRUE (editor.presetBrowser.isVisible());
    EXPECT_TRUE (waitFor ([&] { return editor.presetBrowser.hasKeyboardFocus (true); }));

    // Focus inside the same window (typing into a value box) keeps it open.
    editor.body.amountBox.showEditor();
    EXPECT_TRUE (waitFor ([&] { return editor.body.amountBox.getCurrentTextEditor() != nullptr
                                       && editor.body.amountBox.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    runFor (200);
    EXPECT_TRUE (editor.presetBrowser.isVisible());
    editor.body.amountBox.hideEditor (true);

    editor.presetBrowser.grabKeyboardFocus();
    juce::Component other;
    other.setBounds (900, 40, 100, 100);
    other.setWantsKeyboardFocus (true);
    other.addToDesktop (0);
    other.setVisible (true);
    const auto focusMoved = juce::Time::getMillisecondCounter();
    other.grabKeyboardFocus();
    waitFor ([&] { return other.hasKeyboardFocus (false); }, 1000);
    if (juce::Time::getMillisecondCounter() - focusMoved < 100) // a loaded machine may have slept past the delay
    {
        EXPECT_TRUE (editor.presetBrowser.isVisible()) << "not before 120 ms";
    }
    EXPECT_TRUE (waitFor ([&] { return ! editor.presetBrowser.isVisible(); }));
}

TEST_F (EditorOnDisplay, TooltipAppearsAfterTheDelay)
{
    EditorRig rig;
    WindowedEditor window (rig);
    auto& editor = window.editor;
    ASSERT_NE (editor.tooltipWindow, nullptr);

    // The pointer moves onto the Link button, as the window system reports it.
    auto* peer = editor.getPeer();
    const auto target = editor.getLocalPoint (&editor.body.linkButton, editor.body.linkButton.getLocalBounds().getCentre()).toFloat();
    const auto moved = juce::Time::getMillisecondCounter();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, target, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    runFor (300);
    if (juce::Time::getMillisecondCounter() - moved < 550) // a loaded machine may have slept past the delay
    {
        EXPECT_FALSE (editor.tooltipWindow->isVisible());
    }
    EXPECT_TRUE (waitFor ([&] { return editor.tooltipWindow->isVisible(); }));
    EXPECT_EQ (editor.tooltipWindow->getTipFor (editor.body.linkButton), editor.body.linkButton.getTooltip());
}

// Notches of a real mouse wheel on the main knob, from the window system with the loop running between them:
// a scroll is one undo step however many notches it has, a scroll a second later is the next step.
TEST_F (EditorOnDisplay, AWheelScrollIsOneUndoStep)
{
    test::FakeInput pointer;
    if (! pointer.available())
        GTEST_SKIP() << "no test extension on the display";

    EditorRig rig;
    rig.setReal (ParameterIds::amount, 30.0f);
    WindowedEditor window (rig);
    auto& editor = window.editor;
    auto& undo = rig.processor.undoManager;
    undo.clearUndoHistory();

    const auto& knob = editor.body.amountKnob.slider;
    pointer.moveTo (juce::Desktop::getInstance().getDisplays().logicalToPhysical (knob.getScreenBounds().getCentre()));
    runFor (200);

    // A loaded machine may sleep past the editor's pause between the notches of one scroll.
    bool late = false;
    const auto scroll = [&] (int notches, int apartMs)
    {
        for (int i = 0; i < notches; ++i)
        {
            const auto sent = juce::Time::getMillisecondCounter();
            pointer.wheelNotch (true);
            runFor (apartMs);
            late = late || juce::Time::getMillisecondCounter() - sent >= (juce::uint32) SliderUndoSteps::wheelPauseMs - 50;
        }
    };
    const auto amount = [&] { return rig.raw (ParameterIds::amount); };
    const auto steps = [&] { return undo.getUndoDescriptions().size(); };

    // Each notch moves the amount by 3; a busy server may give two notches one time, and the knob takes one.
    scroll (10, 90);
    waitFor ([&] { return amount() >= 60.0f; }, 1000);
    const float afterFirst = amount();
    EXPECT_GT (afterFirst, 30.0f);
    if (late)
        GTEST_SKIP() << "the machine could not keep the spacing of the notches";
    EXPECT_EQ (steps(), 1);

    runFor (1000);
    scroll (5, 90);
    waitFor ([&] { return amount() >= afterFirst + 15.0f; }, 1000);
    EXPECT_GT (amount(), afterFirst);
    if (late)
        GTEST_SKIP() << "the machine could not keep the spacing of the notches";
    EXPECT_EQ (steps(), 2);

    editor.undoStep (false);
    EXPECT_FLOAT_EQ (amount(), afterFirst);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (amount(), 30.0f);
    EXPECT_FALSE (undo.canUndo());
}

// The user drags the main knob with the mouse and the host closes the editor while the button is still held: the
// release never reaches the knob. The gesture the drag began ends all the same (the host sees it end), so what the
// host's own controls set afterwards on the message thread is no undo step, and the next gesture's step starts from
// the value the host left.
TEST_F (EditorOnDisplay, AnEditorClosedUnderAHeldButtonEndsTheDragsGesture)
{
    test::FakeInput pointer;
    if (! pointer.available())
        GTEST_SKIP() << "no test extension on the display";

    EditorRig rig;
    auto& amount = rig.param (ParameterIds::amount);
    rig.setReal (ParameterIds::amount, 30.0f);
    test::GestureWatch host (rig.processor);
    auto& undo = rig.processor.undoManager;
    const auto steps = [&] { return undo.getUndoDescriptions().size(); };
    {
        WindowedEditor window (rig, WindowedEditor::Holder::wrapper);
        undo.clearUndoHistory();
        const auto& knob = window.editor.body.amountKnob.slider;
        const auto centre = juce::Desktop::getInstance().getDisplays().logicalToPhysical (knob.getScreenBounds().getCentre());
        pointer.moveTo (centre);
        runFor (100);
        pointer.press();
        for (int i = 1; i <= 5; ++i)
        {
            runFor (40);
            pointer.moveTo (centre - juce::Point<int> (0, 8 * i));
        }
        ASSERT_TRUE (waitFor ([&] { return rig.raw (ParameterIds::amount) > 35.0f; })) << "the drag moves the amount";
        ASSERT_EQ (host.openOn (amount), 1) << "the drag holds its gesture";

        rig.closeEditor();
        EXPECT_EQ (host.openInAll(), 0) << "the host saw the gesture end";

        // The release goes to the host's window, which holds the pointer since the press.
        pointer.release();
        runFor (100);
    }
    const float dragged = rig.raw (ParameterIds::amount);
    EXPECT_EQ (steps(), 1) << "the drag";

    // The host's own control, set on the message thread without a gesture.
    rig.setReal (ParameterIds::amount, 77.0f);
    EXPECT_EQ (steps(), 1);
    auto& editor = rig.openEditor();
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), 30.0f);
    editor.undoStep (true);
    EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), dragged) << "the drag's step holds the drag, not the host's value";

    // The host's automation from its own thread, then the user's next gesture.
    std::thread ([&] { rig.setReal (ParameterIds::amount, 64.0f); }).join();
    auto& knob = editor.body.amountKnob.slider;
    {
        const juce::Slider::ScopedDragNotification drag (knob);
        knob.setValue (55.0f, juce::sendNotificationSync);
    }
    EXPECT_EQ (steps(), 2);
    editor.undoStep (false);
    EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), 64.0f) << "the step starts from the value the host left";
    EXPECT_EQ (host.openInAll(), 0);
}

// Typing into a value box ends with Return or Escape; a click on Undo or Redo leaves that button disabled. Either
// way no component keeps the keyboard focus: real key presses must still reach the editor's shortcuts.
TEST_F (EditorOnDisplay, ShortcutsReachTheEditorAfterTypingAndAfterTheHeaderButtons)
{
    test::FakeInput input;
    if (! input.available())
        GTEST_SKIP() << "no test extension on the display";

    EditorRig rig;
    WindowedEditor window (rig, WindowedEditor::Holder::wrapper);
    auto& editor = window.editor;
    auto& box = editor.body.amountBox;
    const auto pointAt = [&] (juce::Component& c)
    {
        input.moveTo (juce::Desktop::getInstance().getDisplays().logicalToPhysical (c.getScreenBounds().getCentre()));
        runFor (100);
    };
    const auto bypassed = [&] { return rig.raw (ParameterIds::bypass) > 0.5f; };
    const auto toggledBypass = [&] (bool before) { return waitFor ([&] { return bypassed() != before; }, 1000); };

    struct Typing { const char* text; const char* end; float amount; };
    for (auto typing : { Typing { "70", "Return", 70.0f }, Typing { "40", "Escape", 70.0f } })
    {
        pointAt (box);
        input.click();
        runFor (60);
        input.click();
        ASSERT_TRUE (waitFor ([&] { return box.getCurrentTextEditor() != nullptr && box.getCurrentTextEditor()->hasKeyboardFocus (false); }))
            << "a double-click opens the box for typing";
        input.type (typing.text);
        input.key (typing.end);
        ASSERT_TRUE (waitFor ([&] { return ! box.isBeingEdited(); })) << typing.end;
        EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), typing.amount) << typing.end;

        const bool before = bypassed();
        input.key ("b", true);
        EXPECT_TRUE (toggledBypass (before)) << "Ctrl+B after typing ended with " << typing.end;
    }

    // One step to undo and redo by the buttons and the keys in turn; each button is left disabled by its click.
    // (The editor starts with the focus, whatever the typing left.)
    editor.grabKeyboardFocus();
    ASSERT_TRUE (waitFor ([&] { return editor.hasKeyboardFocus (false); }));
    rig.processor.undoManager.clearUndoHistory();
    const bool initially = bypassed();
    input.key ("b", true);
    ASSERT_TRUE (toggledBypass (initially));
    struct Step { juce::Component* button; const char* key; bool shift; };
    const Step steps[] = {
        { &editor.body.undoButton, nullptr, false }, { nullptr, "z", true },    // Undo clicked, then Ctrl+Shift+Z
        { &editor.body.undoButton, nullptr, false }, { &editor.body.redoButton, nullptr, false },
        { nullptr, "z", false },                                                // Redo clicked, then Ctrl+Z
    };
    for (const auto& step : steps)
    {
        const bool before = bypassed();
        if (step.button != nullptr)
        {
            pointAt (*step.button);
            input.click();
        }
        else
        {
            input.key (step.key, true, step.shift);
        }
        EXPECT_TRUE (toggledBypass (before)) << (step.button != nullptr ? step.button->getName() : juce::String ("Ctrl+") + (step.shift ? "Shift+" : "") + step.key);
    }
}

TEST_F (EditorOnDisplay, OpensResizesAlongItsAspectAndCloses)
{
    EditorRig rig;
    {
        WindowedEditor window (rig);
        auto& editor = window.editor;
        ASSERT_NE (editor.getPeer(), nullptr);
        EXPECT_EQ (editor.getWidth(), 712);
        EXPECT_EQ (editor.getHeight(), 560);

        // A host or the corner resizer goes through the constrainer: the height follows the width.
        editor.setBoundsConstrained ({ 40, 40, 890, 600 });
        runFor (100);
        EXPECT_EQ (editor.getWidth(), 890);
        EXPECT_EQ (editor.getHeight(), 700);
        EXPECT_NEAR (editor.currentScale, 1.25f, 0.001f);
    }
    rig.closeEditor();
    EXPECT_NEAR (rig.savedSettings().getDoubleValue ("uiScale", -1.0), 1.25, 0.001);
}
} // namespace
