/*
 * Test rig that points HOME at a scratch folder, unsets XDG_CONFIG_HOME and sets
 * KESH_TEST_DATA_DIR to a data folder inside it for the rig's lifetime, then restores all three on
 * destruction. It opens and closes the processor's editor, reads and sets parameters by id, and
 * writes settings files and preset files under the redirected folders.
 */
#include "EditorRig.h"

#include "kesh/AppSettings.h"
#include "kesh/Files.h"
#include "support/MessageLoop.h"

#include <cstdlib>

namespace
{
juce::String environment (const char* name)
{
    // An unset variable and an empty one both come back as an empty string.
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

void restore (const char* name, const juce::String& value)
{
    // An empty saved value is restored by unsetting the variable, so one that was set but empty
    // ends up unset.
    if (value.isEmpty())
        unsetenv (name);
    else
        setenv (name, value.toRawUTF8(), 1);
}
} // namespace

// home is built from scratch.folder, which relies on scratch being declared before home. The old
// values are captured here, before the body overwrites them.
EditorRig::EditorRig()
    : home (scratch.folder),
      oldHome (environment ("HOME")),
      oldConfig (environment ("XDG_CONFIG_HOME")),
      oldData (environment ("KESH_TEST_DATA_DIR"))
{
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    const auto data = home.getChildFile ("data");
    data.createDirectory();
    setenv ("KESH_TEST_DATA_DIR", data.getFullPathName().toRawUTF8(), 1);
}

EditorRig::~EditorRig()
{
    // The editor is closed while the scratch home is still in place, so the settings it writes on
    // closing go there.
    closeEditor();
    restore ("HOME", oldHome);
    restore ("XDG_CONFIG_HOME", oldConfig);
    restore ("KESH_TEST_DATA_DIR", oldData);
}

TavrinelEditor& EditorRig::openEditor()
{
    closeEditor();
    editor.reset (dynamic_cast<TavrinelEditor*> (processor.createEditor()));
    return *editor;
}

void EditorRig::closeEditor()
{
    if (editor != nullptr)
    {
        // The processor is told before the editor is destroyed.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
}

juce::PropertySet EditorRig::savedSettings() const
{
    return kesh::AppSettings::State::read (kesh::AppSettings::settingsFileFor ("Tavrinel"));
}

void EditorRig::writeSettings (std::initializer_list<std::pair<juce::String, juce::String>> values) const
{
    // The settings are written in the PROPERTIES/VALUE layout with name and val attributes, the
    // same file that savedSettings reads back.
    juce::XmlElement root ("PROPERTIES");
    for (auto& [key, text] : values)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", text);
    }
    const auto file = kesh::AppSettings::settingsFileFor ("Tavrinel");
    file.getParentDirectory().createDirectory();
    kesh::files::writeText (file, root.toString());
}

juce::RangedAudioParameter& EditorRig::param (const char* parameterId)
{
    return *processor.apvts.getParameter (parameterId);
}

float EditorRig::raw (const char* parameterId) const
{
    // The raw value is the parameter's real value, not the 0..1 form.
    return processor.apvts.getRawParameterValue (parameterId)->load();
}

void EditorRig::setReal (const char* parameterId, float realValue)
{
    auto& p = param (parameterId);
    // The real value is converted to 0..1 and set with host notification, as a host change would
    // be.
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}

void EditorRig::settle (int ms)
{
    test::runFor (ms);
}

juce::File EditorRig::presetFolder() const
{
    return processor.getPresetFolder();
}

juce::File EditorRig::writePreset (const juce::String& name, const juce::String& paramsAttributes) const
{
    const auto file = presetFolder().getChildFile (name + ".keshpr");
    // paramsAttributes is inserted verbatim into the Params tag, for example tavrinel="10".
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TavrinelPreset version=\"2\"><Params " + paramsAttributes
                          + "/></TavrinelPreset>\n");
    return file;
}
