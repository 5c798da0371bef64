#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built bundle as a host loads it: scanned, then instantiated from its one description.
inline std::unique_ptr<juce::AudioPluginInstance> loadTavrinel (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVRINEL_VST3_PATH);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
