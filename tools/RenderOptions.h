#pragma once

#include <juce_core/juce_core.h>

// The render tool's command line, read without touching any file.
struct RenderOptions
{
    juce::String plugin, input, output;
    juce::StringArray params; // "<name or identifier>=<value>", in the order given
    int blockSize = 512;
    int bits = 32; // 32 is floating point; 16 and 24 are integer
    bool list = false;
    bool help = false;

    static constexpr int maxBlockSize = 65536;

    /** Reads the arguments (without the program name); on failure returns a message for the user. */
    static juce::String parse (const juce::StringArray& args, RenderOptions& options);

    static juce::String usage();
};
