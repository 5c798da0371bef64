/*
 * Drives the real processor and editor through a list of scenes and writes each scene as PNG files
 * at scales 1, 1.25 and 2. writeEditorPictures first points HOME and KESH_TEST_DATA_DIR at a
 * scratch folder. For each Scene it makes a fresh TavrinelProcessor and runs beforeEditor, plays a
 * sound through it when withAudio is set, then creates the editor, runs withEditor and
 * refreshState, and takes the snapshots. The sound comes from readSound or testSound, both stereo
 * buffers at the fixed 48 kHz rate. The editor is handed back to the processor and deleted before
 * the next scene, and the scratch folder is removed at the end.
 */
#include "EditorPictures.h"

#include "Gallery.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/TavrinelEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>

namespace
{
// Every scene is prepared at this rate, and the test sound's length and the file read limit are
// counted in samples at it.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A bass note, a chord and a little noise at about -12 dBFS, like the demo's test sound.
juce::AudioBuffer<float> testSound()
{
    // Two seconds, which is 96000 samples per channel at 48 kHz.
    juce::AudioBuffer<float> sound (2, (int) sampleRate * 2);
    juce::Random random (7);
    for (int i = 0; i < sound.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const auto tone = [t] (double hz) { return std::sin (juce::MathConstants<double>::twoPi * hz * t); };
        const double mix = 0.6 * tone (55.0) + 0.8 * tone (220.0) + 0.5 * tone (330.0);
        // The right channel is scaled a little lower than the left (0.22 against 0.25), so the two
        // sides read differently, and the fixed seed 7 makes the noise the same on every run.
        sound.setSample (0, i, (float) (0.25 * mix + 0.01 * (random.nextDouble() - 0.5)));
        sound.setSample (1, i, (float) (0.22 * mix + 0.01 * (random.nextDouble() - 0.5)));
    }
    return sound;
}

juce::AudioBuffer<float> readSound (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A file with no matching format yields no reader and falls back to the test sound.
    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
    {
        // At most four seconds (192000 samples) are read into a buffer that always has two
        // channels; the two true flags read the reader's left and right channels.
        juce::AudioBuffer<float> sound (2, (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) sampleRate * 4));
        reader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
        return sound;
    }
    return testSound();
}

void play (TavrinelProcessor& processor, const juce::AudioBuffer<float>& sound)
{
    // Prepared here, so each fresh processor starts at the same rate and block size.
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Only whole blocks are fed: 96000 samples make 187 blocks, and the last 256 samples are
    // dropped.
    for (int start = 0; start + blockSize <= sound.getNumSamples(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, sound, std::min (ch, sound.getNumChannels() - 1), start, blockSize);
        processor.processBlock (block, midi);
    }
}

// Takes a value in the parameter's own units, such as 70 for the amount, and converts it to the
// 0..1 range that the notifying setter expects.
void setReal (TavrinelProcessor& processor, const char* id, float value)
{
    auto* param = processor.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Calls the editor's timer callback directly, so whatever it updates advances by the given count
// without a running timer.
void tick (TavrinelEditor& editor, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        editor.timerCallback();
}

// One picture: a fresh processor and editor, set up by the scene, then drawn.
struct Scene
{
    const char* name;
    // Runs on the processor before the editor exists; it is empty for scenes that keep the
    // defaults.
    std::function<void (TavrinelProcessor&)> beforeEditor;
    // Runs on the editor after it is created and before refreshState and the snapshots.
    std::function<void (TavrinelEditor&)> withEditor;
    // When true, the sound is played after beforeEditor, so the editor opens on levels the
    // processor has measured.
    bool withAudio = false;
};

// Writes five preset files, pairing each name with the amount at the same index (Bass Glue gets
// 60), and overwrites any earlier ones.
void writePresets (const juce::File& folder)
{
    const char* names[] = { "Air and Width", "Bass Glue", "Drum Bus Crunch", "Gentle Master", "Vocal Presence" };
    const int amounts[] = { 35, 60, 85, 20, 45 };
    for (int i = 0; i < 5; ++i)
        folder.getChildFile (juce::String (names[i]) + ".keshpr")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TavrinelPreset version=\"2\"><Params tavrinel=\""
                              + juce::String (amounts[i]) + "\"/></TavrinelPreset>\n");
}
} // namespace

juce::Array<juce::File> writeEditorPictures (const juce::File& folder, const juce::File& audio)
{
    // The editor keeps its settings under the home folder and presets under KESH_TEST_DATA_DIR.
    const auto scratch = juce::File::createTempFile ("pictures");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    // Removed so that a value inherited from the shell cannot send settings somewhere other than
    // the new HOME.
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("KESH_TEST_DATA_DIR", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    // A missing file uses the test sound directly; an existing but unreadable one falls back
    // inside readSound.
    const auto sound = audio.existsAsFile() ? readSound (audio) : testSound();
    // Writes the presets into the processor's own preset folder and loads one, so the preset
    // scenes open with a named preset current.
    const auto presetScene = [] (TavrinelProcessor& p)
    {
        writePresets (p.getPresetFolder());
        p.loadPreset (p.getPresetFolder().getChildFile ("Bass Glue.keshpr"));
    };

    const Scene scenes[] = {
        { "default", {}, {} },
        { "amount-70", [] (TavrinelProcessor& p) { setReal (p, ParameterIds::amount, 70.0f); }, [] (TavrinelEditor& e) { tick (e, 12); }, true },
        { "clip-panel", [] (TavrinelProcessor& p) { setReal (p, ParameterIds::clip, 1.0f); },
          [] (TavrinelEditor& e) { e.toggleClipPanel(); } },
        { "settings", {}, [] (TavrinelEditor& e) { e.toggleSettings(); } },
        { "about", {}, [] (TavrinelEditor& e)
          {
              e.toggleSettings();
              e.settingsSheet.showAboutPage();
          } },
        { "presets", presetScene, [] (TavrinelEditor& e) { e.showPresets(); } },
        { "preset-modified", presetScene, [] (TavrinelEditor& e)
          {
              e.stepPreset (0);
              setReal (e.processorRef, ParameterIds::amount, 72.0f);
              e.refreshState();
          } },
        { "toast", presetScene, [] (TavrinelEditor& e)
          {
              // The file holding text that is not preset XML is added to the folder before the
              // name is set and the step is taken.
              e.processorRef.getPresetFolder().getChildFile ("Broken.keshpr").replaceWithText ("not a preset");
              e.processorRef.setPresetName ("Bass Glue");
              e.stepPreset (1);
          } },
        { "bypassed", [] (TavrinelProcessor& p)
          {
              setReal (p, ParameterIds::amount, 55.0f);
              setReal (p, ParameterIds::bypass, 1.0f);
          }, [] (TavrinelEditor& e) { tick (e, 12); }, true },
        { "link-on", [] (TavrinelProcessor& p)
          {
              setReal (p, ParameterIds::link, 1.0f);
              setReal (p, ParameterIds::inputGain, 6.0f);
              setReal (p, ParameterIds::outputGain, -6.0f);
          }, {} },
        { "ab-on-b", [] (TavrinelProcessor& p) { setReal (p, ParameterIds::amount, 40.0f); }, [] (TavrinelEditor& e)
          {
              e.switchSlot (true);
              e.copySlot();
          } },
        { "letterbox-1000x560", {}, [] (TavrinelEditor& e) { e.setSize (1000, 560); } },
        { "letterbox-830x875", {}, [] (TavrinelEditor& e) { e.setSize (830, 875); } },
        { "size-70", {}, [] (TavrinelEditor& e)
          {
              for (int i = 0; i < 4; ++i)
                  e.stepSize (-1);
          } },
        { "size-200", {}, [] (TavrinelEditor& e)
          {
              // Raised before the steps, so stepSize works against the new limit.
              e.maxScale = 2.0f;
              for (int i = 0; i < 10; ++i)
                  e.stepSize (1);
          } },
    };

    juce::Array<juce::File> written;
    for (auto& scene : scenes)
    {
        // A fresh processor per scene keeps parameters and preset state from carrying over, though
        // files in the scratch folder remain.
        TavrinelProcessor processor;
        if (scene.beforeEditor)
            scene.beforeEditor (processor);
        if (scene.withAudio)
            play (processor, sound);

        std::unique_ptr<TavrinelEditor> editor (dynamic_cast<TavrinelEditor*> (processor.createEditor()));
        if (scene.withEditor)
            scene.withEditor (*editor);
        // Called after withEditor, so the painted state includes every change the scene made.
        editor->refreshState();

        // 1.25 puts most children's origins between device pixels, as a host's 125 % display does.
        for (float scale : { 1.0f, 1.25f, 2.0f })
        {
            // The true flag includes child components; at 1.25 an editor 1000 wide gives an image
            // 1250 pixels wide.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
            const auto file = folder.getChildFile ("editor-" + juce::String (scene.name) + "@" + scaleMark (scale) + ".png");
            if (writePng (image, file))
                written.add (file);
        }
        // The processor is told before the editor is destroyed, as a host does, so it drops its
        // pointer to the editor first.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        // Gives messages posted during the scene 10 ms to run before the next processor is built.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    scratch.deleteRecursively();
    return written;
}
