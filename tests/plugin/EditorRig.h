#pragma once

#include "kesh/ScratchFolder.h"
#include "plugin/PluginProcessor.h"
#include "plugin/TavrinelEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A processor and its editor with the user's folders moved into a scratch folder: settings under a temporary
// home, presets under KESH_TEST_DATA_DIR.
class EditorRig
{
public:
    EditorRig();
    ~EditorRig();

    // A new editor (the old one, if any, goes first and writes its settings).
    TavrinelEditor& openEditor();
    void closeEditor();

    // The settings file as the editor's store would read it, after every pending write.
    juce::PropertySet savedSettings() const;
    void writeSettings (std::initializer_list<std::pair<juce::String, juce::String>> values) const;

    juce::RangedAudioParameter& param (const char* parameterId);
    float raw (const char* parameterId) const;
    void setReal (const char* parameterId, float realValue);

    // Lets the store write parameter values into its tree (and so into the undo history).
    void settle (int ms = 60);

    juce::File presetFolder() const;
    juce::File writePreset (const juce::String& name, const juce::String& paramsAttributes) const;

    ScratchFolder scratch;
    juce::File home;
    TavrinelProcessor processor;
    std::unique_ptr<TavrinelEditor> editor;

private:
    juce::String oldHome, oldConfig, oldData;
};
