// The editor's controls: toggles as undoable gestures, the gain link, overlays and keyboard shortcuts.
#include "plugin/TavrinelEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace
{
// A gain knob that changed within this many milliseconds of its last interaction still counts as
// moved by the user (see isUsersMove).
constexpr juce::uint32 userMoveWindowMs = 400;
// The link keeps both gains within plus or minus this value; pinnedGain sits just inside it, so a
// gain clamped here still compares as pinned.
constexpr float gainLimit = 42.0f;
constexpr float pinnedGain = 41.99f;
} // namespace

void TavrinelEditor::wireControls()
{
    auto& b = body;
    // Each gain knob tells linkMove which side moved, so the other side can follow.
    b.inputKnob.onValueChange = [this] { linkMove (true); };
    b.outputKnob.onValueChange = [this] { linkMove (false); };

    // Each drag of a knob or the softness slider, each scroll and each double-click, and each pick of a
    // clipper character, is an undo step of its own. The sliders' attachments open no steps: they open here
    // alone, after the grouping.
    for (auto* slider : { &b.amountKnob.slider, &b.inputKnob.slider, &b.outputKnob.slider, &clipPanel.softnessSlider })
        slider->onDragStart = [this, slider] { sliderGestureStarts (*slider); };
    // The handler already on the selector is captured now and called after the step opens; a
    // handler assigned after wiring would replace this wrapper instead.
    clipPanel.characterSelector.onChange = [this, pick = clipPanel.characterSelector.onChange] (int index)
    {
        beginUndoStep();
        if (pick != nullptr)
            pick (index);
    };

    b.bypassButton.onClick = [this] { toggleParam (ParameterIds::bypass); };
    b.linkButton.onClick = [this] { toggleParam (ParameterIds::link); };
    b.gainMatchLed.onClick = [this] { toggleParam (ParameterIds::autoGainComp); };
    // One LED serves two purposes: a press on its arrow opens or closes the character panel, and a
    // press anywhere else switches the clipper.
    b.clipLed.onClick = [this]
    {
        if (body.clipLed.pressedOnArrow)
            toggleClipPanel();
        else
            toggleParam (ParameterIds::clip);
    };
    b.settingsButton.onClick = [this] { toggleSettings(); };
    b.undoButton.onClick = [this] { undoStep (false); };
    b.redoButton.onClick = [this] { undoStep (true); };

    // A meter and its readout show the same level, so resetting either one repaints the other.
    b.inLevelMeter.onReset = [this] { body.inReadout.repaint(); };
    b.inReadout.onReset = [this] { body.inLevelMeter.repaint(); };
    b.outLevelMeter.onReset = [this] { body.outReadout.repaint(); };
    b.outReadout.onReset = [this] { body.outLevelMeter.repaint(); };

    // However the panel closes, the LED loses the open mark that toggleClipPanel set.
    clipPanel.onClose = [this]
    {
        body.clipLed.menuOpen = false;
        body.clipLed.repaint();
    };

    b.presetField.onOpen = [this] { showPresets(); };
    b.presetField.onPrev = [this] { stepPreset (-1); };
    b.presetField.onNext = [this] { stepPreset (1); };
    b.abSwitch.onChange = [this] (bool isB) { switchSlot (isB); };
    b.copyButton.onClick = [this] { copySlot(); };

    // The switch starts on the side the processor already holds, and the link sum starts from the
    // present gains, so the first linked drag keeps their present offset.
    b.abSwitch.isB = processorRef.currentSlot == 1;
    rememberLinkSum();
}

void TavrinelEditor::rememberLinkSum()
{
    linkSum = rawValue (ParameterIds::inputGain) + rawValue (ParameterIds::outputGain);
}

void TavrinelEditor::sliderGestureStarts (const kesh::ui::FineSlider& slider)
{
    const auto timeMs = slider.touchTime.toMilliseconds();
    // A gesture that sliderUndoSteps counts as joining the last one (judged from the slider, its
    // touch and the time) adds to the open step; any other gesture opens a new step. Either way it
    // is then recorded, so the next gesture is compared against it.
    if (! sliderUndoSteps.joins (&slider, slider.touch, timeMs))
        beginUndoStep();
    sliderUndoSteps.started (&slider, slider.touch, timeMs);
}

void TavrinelEditor::beginUndoStep()
{
    // The editor's changes reach the history as they are made (the processor's UndoRecorder), so whatever
    // follows is the new step's.
    processorRef.undoManager.beginNewTransaction();
    // Forgetting the last slider gesture stops the next drag from joining a step that a toggle,
    // preset or slot change has opened here.
    sliderUndoSteps.forget();
}

void TavrinelEditor::toggleParam (const juce::String& parameterId)
{
    if (auto* param = processorRef.apvts.getParameter (parameterId))
    {
        beginUndoStep();
        // A normalised value below one half turns the parameter on and any other value turns it
        // off, so 0.0 becomes 1.0 and 1.0 becomes 0.0.
        const float next = param->getValue() < 0.5f ? 1.0f : 0.0f;
        param->beginChangeGesture();
        param->setValueNotifyingHost (next);
        param->endChangeGesture();
    }
    // The controls and settings rows are refreshed even when the id names no parameter.
    refreshState();
    refreshSettingsRows();
}

bool TavrinelEditor::isUsersMove (bool mouseDownOnSlider, juce::uint32 now, juce::uint32 lastInteractionMs, bool typingInBox)
{
    // The subtraction is unsigned, so it still works when the millisecond counter wraps: with now
    // at 100 and the last interaction at 4294967000 the difference is 396, which is inside the
    // window.
    return mouseDownOnSlider || (juce::uint32) (now - lastInteractionMs) < userMoveWindowMs || typingInBox;
}

void TavrinelEditor::linkMove (bool inputMoved)
{
    // Set while this method moves the other knob, so the echo of that change does not move the
    // first knob back in turn.
    if (linkGuard)
        return;

    const float in = rawValue (ParameterIds::inputGain);
    const float out = rawValue (ParameterIds::outputGain);
    // With the link off, each change only records the new sum, ready for when the link is switched
    // on.
    if (rawValue (ParameterIds::link) <= 0.5f)
    {
        linkSum = in + out;
        return;
    }

    auto& moved = inputMoved ? body.inputKnob : body.outputKnob;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Typing into the moved knob's value box, or into any child of it, counts as the user's move
    // just as a drag does.
    const bool typing = focused != nullptr && (focused == &moved.valueBox || moved.valueBox.isParentOf (focused));
    if (! isUsersMove (moved.slider.isMouseButtonDown(), juce::Time::getMillisecondCounter(), moved.slider.lastInteractionMs, typing))
    {
        // Automation, undo or a preset: the pair keeps its new offset.
        linkSum = in + out;
        return;
    }

    // The other gain becomes the remembered sum minus the moved gain: with a sum of 0, input
    // dragged to +10 puts output at -10, and a result beyond the limit is clamped.
    const float target = juce::jlimit (-gainLimit, gainLimit, linkSum - (inputMoved ? in : out));
    auto& other = inputMoved ? body.outputKnob : body.inputKnob;
    if (auto* param = processorRef.apvts.getParameter (inputMoved ? ParameterIds::outputGain : ParameterIds::inputGain))
    {
        const juce::ScopedValueSetter<bool> guard (linkGuard, true);
        // No transaction of its own: the change joins the user's drag.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (target));
        param->endChangeGesture();
        // The other knob's text is updated here unless the user is editing it, so a value being
        // typed is not overwritten.
        if (other.param != nullptr && ! other.valueBox.isBeingEdited())
            other.valueBox.setText (other.param->getCurrentValueAsText(), juce::dontSendNotification);
    }

    const float newIn = rawValue (ParameterIds::inputGain);
    const float newOut = rawValue (ParameterIds::outputGain);
    // The check uses the values the parameters hold after the set, because the target may have
    // been clamped.
    if ((newIn >= pinnedGain && newOut <= -pinnedGain) || (newIn <= -pinnedGain && newOut >= pinnedGain))
        linkSum = 0.0f; // both pinned at opposite ends: the remembered sum starts again from zero
}

void TavrinelEditor::undoStep (bool redo)
{
    withoutLink ([&]
    {
        if (redo)
            processorRef.undoManager.redo();
        else
            processorRef.undoManager.undo();
    });
    // The controls are refreshed once the history has put back its values.
    refreshState();
}

void TavrinelEditor::closePresetBrowser()
{
    // The browser is closed when it is shown, and also while it is still attached to a parent
    // component.
    if (presetBrowser.isVisible() || presetBrowser.getParentComponent() != nullptr)
        presetBrowser.close();
}

void TavrinelEditor::refreshSettingsRows()
{
    // A row without a refresh callback keeps what it already shows.
    for (auto* row : settingsSheet.rows)
        if (row->refresh != nullptr)
            row->refresh();
    settingsSheet.repaint();
}

void TavrinelEditor::toggleSettings()
{
    if (settingsSheet.isVisible())
    {
        settingsSheet.close();
        return;
    }

    refreshSettingsRows();
    // The sheet always opens on its settings page, even if it was left on the about page.
    if (settingsSheet.aboutPage)
        settingsSheet.showSettingsPage();
    settingsSheet.setVisible (true);
    settingsSheet.toFront (true);
    settingsSheet.grabKeyboardFocus();
}

void TavrinelEditor::toggleClipPanel()
{
    if (clipPanel.isVisible())
    {
        clipPanel.close();
        return;
    }

    // Only one overlay shows at a time: the settings sheet and the preset browser close before the
    // panel opens over the whole body, anchored at the LED.
    if (settingsSheet.isVisible())
        settingsSheet.close();
    closePresetBrowser();
    clipPanel.setBounds (0, 0, TavrinelBody::width, TavrinelBody::height);
    clipPanel.open (body.clipLed.getBounds());
    body.clipLed.menuOpen = true;
    body.clipLed.repaint();
}

void TavrinelEditor::focusLost (FocusChangeType)
{
    takeBackFocusLater();
}

void TavrinelEditor::focusOfChildComponentChanged (FocusChangeType)
{
    // hasKeyboardFocus (true) also counts children, so the focus is taken back only when neither
    // the editor nor any child holds it.
    if (! hasKeyboardFocus (true))
        takeBackFocusLater();
}

void TavrinelEditor::takeBackFocusLater()
{
    // A closed value box, or a focused button that became disabled, leaves no component with the focus: the
    // window's key presses then go to the wrapper that holds the editor and the shortcuts stop. Once the
    // change is over, the editor takes the focus back, unless it went elsewhere or to another window.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TavrinelEditor> (this)]
    {
        // The SafePointer becomes null if the editor is deleted before the message runs; if some
        // component already has the focus, or the editor is no longer showing, the focus is left
        // alone.
        if (safeThis == nullptr || juce::Component::getCurrentlyFocusedComponent() != nullptr || ! safeThis->isShowing())
            return;
        // The focus is taken back only when the editor's own window has it, so focus that moved to
        // another window is not pulled back.
        if (auto* peer = safeThis->getPeer(); peer != nullptr && peer->isFocused())
            safeThis->grabKeyboardFocus();
    });
}

bool TavrinelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape with a modifier, or with no overlay open, returns false so the key passes on to
        // the host.
        if (mods.isAnyModifierKeyDown())
            return false;
        // Overlays close one per key press, in the order preset browser, settings sheet, clip
        // panel.
        if (presetBrowser.isVisible())
            closePresetBrowser();
        else if (settingsSheet.isVisible())
            settingsSheet.close();
        else if (clipPanel.isVisible())
            clipPanel.close();
        else
            return false;
        return true;
    }

    if (! mods.isCommandDown())
        return false;

    // isCommandDown means Ctrl, or Cmd on macOS; the key code is upper-cased so a shortcut works
    // with either case of the letter.
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'B': toggleParam (ParameterIds::bypass); return true;
        case 'G': toggleParam (ParameterIds::autoGainComp); return true;
        case 'H':
            // Tooltips flip from the stored setting, which counts as on when it has never been
            // set.
            setTooltipsEnabled (! settings.props.getBoolValue ("tooltips", true));
            refreshSettingsRows();
            return true;
        case 'K': toggleParam (ParameterIds::clip); return true;
        case 'L': toggleParam (ParameterIds::link); return true;
        case 'Y': undoStep (true); return true;
        // Ctrl+Z undoes and Ctrl+Shift+Z redoes, the same as Ctrl+Y.
        case 'Z': undoStep (mods.isShiftDown()); return true;
        default: return false;
    }
}
