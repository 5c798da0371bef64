#pragma once

#include <juce_core/juce_core.h>

// Pictures of the real editor in the states a user meets, at scales 1, 1.25 and 2. The processor runs real audio
// first (the given file, or a built-in test sound) so the meters show real levels. Settings and presets live
// in a scratch folder, never the user's.
juce::Array<juce::File> writeEditorPictures (const juce::File& folder, const juce::File& audio);
