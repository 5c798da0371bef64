#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A hosted plug-in's parameters as the render tool's user names and sets them: by name in any case or by
// the plug-in's own identifier, with values as the plug-in shows them.
namespace hostedParameters
{
/** The parameter a name (in any case), a plug-in identifier (such as "InputGain"; Tavrinel's in any case) or a
    VST3 parameter number names. */
juce::AudioProcessorParameter* find (juce::AudioProcessor& plugin, const juce::String& nameOrIdentifier);

/** Tavrinel's own identifier of a parameter, or the number the VST3 shows hosts for it. */
juce::String identifierOf (const juce::AudioProcessorParameter& param);

/** The names of a parameter's steps when it has a few named ones ("Off", "On"; "Digital", ...), else none. */
juce::StringArray choicesOf (const juce::AudioProcessorParameter& param);

/** The number a value text starts with when nothing but the unit follows it ("-6", "+3.5 dB", "60%", "12dB");
    decimals receives how many digits follow the point. */
std::optional<double> numberIn (const juce::String& text, const juce::String& unit, int* decimals = nullptr);

struct Outcome
{
    juce::String error;   // nothing was set
    juce::String warning; // set, but not to what the text says
};

/** Sets a parameter from a value text, refusing texts that name no value of it. */
Outcome assign (juce::AudioProcessorParameter& param, const juce::String& text);

/** One line for --list: name, identifier, current value and its choices or range. */
juce::String describe (const juce::AudioProcessorParameter& param);
} // namespace hostedParameters
