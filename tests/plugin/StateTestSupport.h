#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Helpers shared by the state, slot and preset tests. The whole test run gets its own HOME and
// KESH_TEST_DATA_DIR under a temporary folder, so no test can reach the user's real folders.
namespace stateTest
{
juce::File runRoot();     // the temporary HOME of this run
juce::File testDataDir(); // what KESH_TEST_DATA_DIR names during this run

juce::MemoryBlock blobOf (TavrinelProcessor& processor);
void restore (TavrinelProcessor& processor, const juce::MemoryBlock& blob);
juce::MemoryBlock currentForm (const juce::ValueTree& tree); // "TAV2" then the tree's stream
juce::MemoryBlock fromHex (const char* hex);

void setValue (TavrinelProcessor& processor, const char* id, float value);
float valueOf (TavrinelProcessor& processor, const char* id);

// True when every parameter holds a finite value inside its range.
bool allValuesSane (TavrinelProcessor& processor);
} // namespace stateTest
