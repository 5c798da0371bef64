#pragma once

#include <juce_core/juce_core.h>

// Opening addresses and folders with the desktop's own handler. On Linux the opener is started with an argument
// list, never through a shell, so no character in an address or a path can become a command.
namespace kesh::ui
{
// The program and its arguments that open a target on Linux; empty for a target that can't be passed safely
// (empty, or starting with '-' where the opener would read it as an option).
juce::StringArray openerArguments (const juce::String& target);

// Opens a web address in the default browser; false when it could not be started.
bool openUrl (const juce::String& address);

// Shows a folder (or the folder holding a file) in the file browser; false when it could not be started.
bool revealFile (const juce::File& file);
} // namespace kesh::ui
