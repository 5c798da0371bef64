// The editor's presets, A/B compare and settings rows.
#include "plugin/TavrinelEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include "kesh/ui/FileDialogNames.h"
#include "kesh/ui/SafeLaunch.h"

namespace
{
// The height of one browser row, used to size the browser from its row count.
constexpr int browserRowHeight = 28;
constexpr const char* unreadablePreset = "This preset couldn't be read";
constexpr const char* unsavedPreset = "This preset couldn't be saved";
constexpr const char* noPresets = "No presets saved yet";
// Both dialogs list and choose preset files by this extension.
constexpr const char* presetPattern = "*.keshpr";
} // namespace

juce::String TavrinelEditor::legalPresetFileName (const juce::String& presetName)
{
    // A name restored from a host's state may hold separators or dots that would leave the folder.
    auto name = juce::File::createLegalFileName (presetName).trimCharactersAtStart (". ").trimEnd();
    // A name with nothing left falls back to "Preset", so the save dialog always has a file name
    // to start from.
    return name.isEmpty() ? juce::String ("Preset") : name;
}

int TavrinelEditor::stepIndex (int current, int delta, int count)
{
    // A signed remainder: with one file a negative sum gives 0, never a negative index.
    return (current + delta + count) % count;
}

void TavrinelEditor::showToast (const juce::String& message)
{
    toast.show (message, toastMs);
}

void TavrinelEditor::loadPresetFile (const juce::File& file)
{
    // The undo step opens before the load, so everything the preset changes is undone as one step.
    beginUndoStep();
    bool loaded = false;
    withoutLink ([&] { loaded = processorRef.loadPreset (file); });
    // A failed read shows a message, and the controls are refreshed either way.
    if (! loaded)
        showToast (unreadablePreset);
    refreshState();
}

void TavrinelEditor::showPresets()
{
    // The preset field opens and closes the browser in turn.
    if (presetBrowser.isVisible())
    {
        presetBrowser.close();
        return;
    }

    // The pick handler, the actions and the list are set again each time the browser opens, so the
    // list shows the folder's files as they are at that moment.
    presetBrowser.onPick = [this] (const juce::File& file) { loadPresetFile (file); };
    presetBrowser.actions.clear();
    presetBrowser.actions.add ({ "Save preset...", [this] { launchSaveDialog(); } });
    presetBrowser.actions.add ({ "Open preset file...", [this] { launchOpenDialog(); } });
    presetBrowser.actions.add ({ "Show preset folder", [this] { kesh::ui::revealFile (processorRef.getPresetFolder()); } });
    presetBrowser.items = processorRef.listPresets();
    presetBrowser.currentName = processorRef.getPresetName();

    const auto field = body.presetField.getBounds();
    // An empty list still takes one row, beside the action rows: 5 presets and 3 actions give 8
    // rows, 8 × 28 + 46 = 270 px tall, unless the room below the field less 10 px is smaller.
    const int rows = std::max (presetBrowser.items.size(), 1) + presetBrowser.actions.size();
    const int h = std::min (rows * browserRowHeight + 46, TavrinelBody::height - field.getBottom() - 10);
    // The browser opens 4 px below the preset field, at the field's width.
    presetBrowser.open (body, { field.getX(), field.getBottom() + 4, field.getWidth(), h }, field);
}

void TavrinelEditor::stepPreset (int delta)
{
    const auto files = processorRef.listPresets();
    const int count = files.size();
    if (count == 0)
    {
        showToast (noPresets);
        return;
    }

    // The next file is found from the current preset's index in the folder's list, and the step
    // wraps around at either end.
    loadPresetFile (files[stepIndex (processorRef.currentPresetIndex (files), delta, count)]);
}

void TavrinelEditor::launchSaveDialog()
{
    // The dialog starts in the preset folder, on a file named after the current preset once that
    // name is made legal.
    const auto start = processorRef.getPresetFolder().getChildFile (legalPresetFileName (processorRef.getPresetName()));
    // The chooser is held as a member because launchAsync needs it alive until its callback has
    // run.
    chooser = std::make_unique<juce::FileChooser> ("Save preset", start, presetPattern);
    // No question of the dialog's own: the editor asks itself, in a window that stays over its own.
    const auto mode = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<TavrinelEditor> safeThis (this);
    // The SafePointer becomes null if the editor is deleted while the dialog is open, and the
    // result is then dropped.
    chooser->launchAsync (mode, [safeThis] (const juce::FileChooser& fc)
    {
        if (safeThis != nullptr)
            safeThis->savePresetTo (fc.getResult());
    });

    // JUCE's own dialog (no platform dialog here) would take a name of blanks.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        // The dialog's choices are judged by namesAPreset.
        kesh::ui::acceptOnlyNames (*dialog, [] (const juce::File& chosen) { return TavrinelProcessor::namesAPreset (chosen); });
        kesh::ui::typeNameFirst (*dialog);
    }
}

void TavrinelEditor::launchOpenDialog()
{
    // Like the save dialog, this chooser is held as a member while the dialog runs.
    chooser = std::make_unique<juce::FileChooser> ("Open preset", processorRef.getPresetFolder(), presetPattern);
    const auto mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<TavrinelEditor> safeThis (this);
    chooser->launchAsync (mode, [safeThis] (const juce::FileChooser& fc)
    {
        if (safeThis != nullptr)
            safeThis->openPresetFrom (fc.getResult());
    });
}

void TavrinelEditor::savePresetTo (const juce::File& chosen)
{
    // An empty path is what the chooser returns when the dialog is dismissed.
    if (chosen.getFullPathName().isEmpty())
        return; // dismissed

    // However the name was typed, the file written may be one that exists.
    const auto target = TavrinelProcessor::presetFileFor (chosen);
    // A file that already exists is written only after the user agrees.
    if (target.existsAsFile())
        askBeforeReplacing (chosen, target);
    else
        writePresetTo (chosen);
}

void TavrinelEditor::writePresetTo (const juce::File& chosen)
{
    // A failed write shows a message; the state is refreshed either way, so the preset name and
    // the controls update.
    if (! processorRef.savePreset (chosen))
        showToast (unsavedPreset);
    refreshState();
}

void TavrinelEditor::askBeforeReplacing (const juce::File& chosen, const juce::File& target)
{
    // In the words of JUCE's own file dialog.
    replaceQuestion = std::make_unique<kesh::ui::Question> (
        TRANS ("File already exists"),
        TRANS ("There's already a file called: FLNM").replace ("FLNM", target.getFullPathName()) + "\n\n"
            + TRANS ("Are you sure you want to overwrite it?"),
        juce::MessageBoxIconType::WarningIcon, *this);
    // Return picks Overwrite (answer 1) and Escape picks Cancel (answer 0).
    replaceQuestion->addButton (TRANS ("Overwrite"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    replaceQuestion->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TavrinelEditor> safeThis (this);
    replaceQuestion->ask ([safeThis, chosen] (int answer)
    {
        if (safeThis == nullptr)
            return;
        // Called from the message loop once the question has left its modal state, never from inside it.
        safeThis->replaceQuestion.reset();
        // Only Overwrite writes, and it passes on the file as chosen, not target.
        if (answer != 0)
            safeThis->writePresetTo (chosen);
    });
}

void TavrinelEditor::openPresetFrom (const juce::File& chosen)
{
    // A dismissed dialog gives an empty file, which does not exist, so nothing is loaded.
    if (chosen.existsAsFile())
        loadPresetFile (chosen);
}

void TavrinelEditor::resetTruePeaks()
{
    // The meters and the number readouts each hold a true peak, and all four are cleared together.
    body.inLevelMeter.resetTruePeak();
    body.inReadout.resetTruePeak();
    body.outLevelMeter.resetTruePeak();
    body.outReadout.resetTruePeak();
}

void TavrinelEditor::switchSlot (bool toB)
{
    // The slot switch is an undo step of its own.
    beginUndoStep();
    withoutLink ([&] { processorRef.switchSlot (toB); });
    // Pressing the side already shown still clears the true-peak holds.
    resetTruePeaks();
    refreshState();
}

void TavrinelEditor::copySlot()
{
    // A step of its own: its undo gives the other slot back what it held.
    beginUndoStep();
    processorRef.copyToOtherSlot();
    body.copyButton.flash();
    refreshState();
}

//==============================================================================
// Settings rows

void TavrinelEditor::setParamGesture (const char* parameterId, float realValue)
{
    // An unknown id changes nothing.
    auto* param = processorRef.apvts.getParameter (parameterId);
    if (param == nullptr)
        return;
    // No transaction of its own: the change joins the current one.
    param->beginChangeGesture();
    // The value arrives in the parameter's own units and is converted to its 0..1 range here.
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
    param->endChangeGesture();
}

float TavrinelEditor::steppedScale (float scale, int direction, float largest)
{
    float s = scale + 0.1f * (float) direction;
    // A scale of 1.23 left by a corner drag, stepped down, gives 1.13, which rounds to 1.1, so
    // stepping always lands on a tenth.
    s = std::round (10.0f * s) / 10.0f; // tenths, halves away from zero
    // The result is held between minScale and largest.
    return s < minScale ? minScale : std::min (s, largest);
}

void TavrinelEditor::stepSize (int direction)
{
    const float s = steppedScale (currentScale, direction, maxScale);
    holdScaleSave = false;
    currentScale = s;
    resizeAsChosen (boundsAtScale (s), false);
}

kesh::ui::SettingsSheet::AboutInfo TavrinelEditor::aboutInfo()
{
    kesh::ui::SettingsSheet::AboutInfo info;
    info.productName = "Tavrinel";
    // The version text comes from the build's JucePlugin_VersionString.
    info.versionText = JucePlugin_VersionString;
    info.lines = { "Concept, sound and signal processing by Keshware.", "Further code and support by the Keshware team.",
                   "Sound engine designed as a visual patch and compiled to C++." };
    info.linkUrl = TAVRINEL_ABOUT_URL;
    // The link is shown as its domain alone, taken from the URL.
    info.linkText = juce::URL (info.linkUrl).getDomain();
    // The small print: the font's licence, the notices of the formats this build makes, the framework, and
    // the maker's rights last.
    info.credits = { "Interface set in Open Sans, licensed under the Apache License, Version 2.0." };
#if JucePlugin_Build_VST3
    info.credits.add ("VST is a trademark of Steinberg Media Technologies GmbH.");
#endif
#if JucePlugin_Build_AU
    info.credits.add ("Audio Units is a trademark of Apple Inc.");
#endif
    info.credits.add ("Built with the JUCE framework.");
    info.credits.add (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + TAVRINEL_COPYRIGHT_YEAR + " Keshware. All rights reserved.");
    return info;
}

void TavrinelEditor::buildSettings()
{
    // The empty id ties the stepper to no parameter; the scale is shown as a whole percentage, so
    // 1.1 shows as "110%".
    settingsSheet.addStepper ("Size", {}, [this] { return juce::String (juce::roundToInt (currentScale * 100.0f)) + "%"; },
                              [this] (int direction) { stepSize (direction); },
                              "Interface size. You can also drag the bottom-right corner.");

    settingsSheet.addSegmented (
        "Oversampling", ParameterIds::oversampling, { "Off", "2x", "4x", "8x", "16x" },
        [this] { return (int) rawValue (ParameterIds::oversampling); },
        [this] (int index)
        {
            setParamGesture (ParameterIds::oversampling, (float) index);
            refreshState();
        },
        "How cleanly the top end is saturated. Saturation creates harmonics above the audio band; without enough "
        "oversampling they fold back as inharmonic tones (aliasing). Worst case measured on bright tones at program "
        "level (-18 dBFS):\nOff: -35 dB, audible on bright, driven sources; no latency, for tracking.\n2x: -52 dB. "
        "4x: -73 dB, clean for mixing.\n8x (default): -91 dB, mastering grade.\n16x: -95 dB, with extra margin when "
        "the clipper is driven hard.\nThe plugin adapts to the session rate: at 88.2/96 kHz it runs half the factor "
        "(a quarter at 176.4/192 kHz), same internal rate, so the same sound and CPU as at 44.1/48 kHz. Latency is "
        "compensated by your DAW.",
        230);

    settingsSheet.addToggle (
        "Gain match  (Ctrl+G)", ParameterIds::autoGainComp, [this] { return rawValue (ParameterIds::autoGainComp) > 0.5f; },
        [this] (bool on)
        {
            setParamGesture (ParameterIds::autoGainComp, on ? 1.0f : 0.0f);
            refreshState();
        },
        "Keeps the loudness of the input so you can judge the effect itself.");

    // The tooltips setting is stored in the editor's settings, not as a parameter, and counts as
    // on by default.
    settingsSheet.addToggle ("Tooltips  (Ctrl+H)", {}, [this] { return settings.props.getBoolValue ("tooltips", true); },
                             [this] (bool on) { setTooltipsEnabled (on); }, "Show these help bubbles");

    settingsSheet.setAbout (aboutInfo());
}
