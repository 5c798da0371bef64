/*
 * Finds, reads and sets a hosted plug-in's parameters from text typed on a command line. `find`
 * matches a parameter by its shown name first and then by identifier, and `identifierOf` turns the
 * number a VST3 host sees back into one of the plug-in's known identifiers by hashing each of them
 * the same way. `assign` sorts a parameter into named choices (`choicesOf`) or a number in its
 * unit (`numberIn`), sets it, then reads the plug-in's own display back to warn when the number
 * landed somewhere else. `describe` builds the one-line listing from the same pieces.
 */
#include "HostedParameters.h"

#include "plugin/ParameterIds.h"

#include <cmath>

namespace hostedParameters
{
namespace
{
// Room asked for when reading a parameter's name or value text; results are trimmed, so padded
// text still compares equal.
constexpr int textLength = 1024;
constexpr int mostNamedSteps = 32; // more steps than this are numbers on a scale, not choices

// The number JUCE's VST3 wrapper shows hosts for a parameter identifier: its hash without the top bit.
juce::String vst3NumberFor (const juce::String& identifier)
{
    // Masking keeps 31 bits, so the text is always a non-negative decimal number; `find` compares
    // a host identifier against this for what the user typed.
    return juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu);
}

juce::String hostIdOf (const juce::AudioProcessorParameter& param)
{
    // Only parameters of this kind carry an identifier; any other parameter gets an empty one,
    // which the identifier pass of `find` skips.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&param))
        return hosted->getParameterID();
    return {};
}

juce::String nameOf (const juce::AudioProcessorParameter& param)
{
    return param.getName (textLength).trim();
}

juce::String textAt (const juce::AudioProcessorParameter& param, float normalised)
{
    return param.getText (normalised, textLength).trim();
}
} // namespace

juce::AudioProcessorParameter* find (juce::AudioProcessor& plugin, const juce::String& nameOrIdentifier)
{
    const auto key = nameOrIdentifier.trim();
    if (key.isEmpty())
        return nullptr;

    // Names are tried before identifiers and ignore case, so "effect amount" finds "Effect
    // Amount"; where two parameters share a name, the first in the plug-in's order wins.
    for (auto* param : plugin.getParameters())
        if (nameOf (*param).equalsIgnoreCase (key))
            return param;

    for (auto* param : plugin.getParameters())
    {
        const auto id = hostIdOf (*param);
        // Three forms are accepted: the host identifier exactly, the typed text hashed as the VST3
        // wrapper hashes identifiers (so "tavrinel" reaches the parameter whose host identifier is
        // its number), or the known identifier ignoring case.
        if (id.isNotEmpty() && (id == key || id == vst3NumberFor (key) || identifierOf (*param).equalsIgnoreCase (key)))
            return param;
    }
    return nullptr;
}

juce::String identifierOf (const juce::AudioProcessorParameter& param)
{
    namespace ids = ParameterIds;
    const auto id = hostIdOf (param);
    // A parameter whose number matches none of these keeps the host's identifier as its own.
    for (const char* known : { ids::autoGainComp, ids::link, ids::bypass, ids::inputGain, ids::outputGain, ids::amount,
                               ids::oversampling, ids::clip, ids::clipMode, ids::clipKnee })
        if (vst3NumberFor (known) == id)
            return known;
    return id;
}

std::optional<double> numberIn (const juce::String& text, const juce::String& unit, int* decimals)
{
    const auto t = text.trim();
    // One leading sign is allowed, then digits with at most one point; `afterPoint` stays -1
    // without a point and otherwise counts the digits after it.
    int end = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    int digits = 0, afterPoint = -1;
    // For "+3.5 dB" the scan stops at the space (end 4), with two digits and one after the point,
    // leaving "dB" as the rest.
    for (; end < t.length(); ++end)
    {
        const auto c = t[end];
        if (c >= '0' && c <= '9')
        {
            ++digits;
            if (afterPoint >= 0)
                ++afterPoint;
        }
        else if (c == '.' && afterPoint < 0)
            afterPoint = 0;
        else
            break;
    }

    const auto rest = t.substring (end).trim();
    // Anything after the number must be the unit itself, ignoring case; "-6dB" passes with unit
    // "dB", while "." or "abc" fail for lack of digits, and any unit at all fails when the
    // parameter has none.
    if (digits == 0 || (rest.isNotEmpty() && (unit.isEmpty() || ! rest.equalsIgnoreCase (unit.trim()))))
        return std::nullopt;

    if (decimals != nullptr)
        *decimals = juce::jmax (0, afterPoint);
    // Only the numeric part is converted, so "5." reads as 5.
    return t.substring (0, end).getDoubleValue();
}

juce::StringArray choicesOf (const juce::AudioProcessorParameter& param)
{
    // A parameter with 2 to 32 steps is read at each step's normalised value i / (steps - 1); five
    // steps give 0, 0.25, 0.5, 0.75 and 1.
    const int steps = param.getNumSteps();
    if (steps < 2 || steps > mostNamedSteps)
        return {};

    juce::StringArray names;
    for (int i = 0; i < steps; ++i)
    {
        const auto name = textAt (param, (float) i / (float) (steps - 1));
        // One step that reads as a number makes the whole parameter numeric, so it never lists as
        // choices.
        if (numberIn (name, param.getLabel()))
            return {}; // steps on a numeric scale
        names.add (name);
    }
    return names;
}

Outcome assign (juce::AudioProcessorParameter& param, const juce::String& text)
{
    const auto given = text.trim();
    if (given.isEmpty())
        return { "no value given", {} };

    const auto choices = choicesOf (param);
    if (! choices.isEmpty())
    {
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase (given))
            {
                // Choice i of n is set to i / (n - 1): the third of three ("Diode") is 1.0.
                param.setValueNotifyingHost ((float) i / (float) (choices.size() - 1));
                return {};
            }
        return { given.quoted() + " is not one of " + choices.joinIntoString (", "), {} };
    }

    const auto unit = param.getLabel();
    const auto number = numberIn (given, unit);
    // Asked even when the text is no number, for the word check below.
    const float value = param.getValueForText (given);

    if (! number)
    {
        // A word the plug-in itself shows for a value, such as "Hard" for the hardest knee, is a value too.
        if (textAt (param, value).equalsIgnoreCase (given))
        {
            param.setValueNotifyingHost (value);
            return {};
        }
        return { given.quoted() + " is not a value it takes: give a number" + (unit.isNotEmpty() ? " in " + unit : juce::String())
                     + " from " + textAt (param, 0.0f) + " to " + textAt (param, 1.0f),
                 {} };
    }

    // The value is set before the check below, so a warning never undoes it.
    param.setValueNotifyingHost (value);

    // The plug-in rounds to its own steps and limits to its range; more than its display's rounding apart
    // means it read the value as another one.
    const auto shown = param.getCurrentValueAsText().trim();
    int decimals = 0;
    // When the shown text is no number in the unit, nothing is compared and no warning is given.
    if (const auto shownNumber = numberIn (shown, unit, &decimals))
        if (std::abs (*number - *shownNumber) > 0.5 * std::pow (10.0, -decimals) + 1.0e-9)
            return { {}, given.quoted() + " reads as " + shown + " (it takes " + textAt (param, 0.0f) + " to " + textAt (param, 1.0f) + ")" };

    return {};
}

juce::String describe (const juce::AudioProcessorParameter& param)
{
    const auto choices = choicesOf (param);
    // Choices are listed by name; a numeric parameter is given by the texts at its two ends, as
    // the `--list` output shows.
    const auto values = choices.isEmpty() ? "from " + textAt (param, 0.0f) + " to " + textAt (param, 1.0f)
                                          : "one of " + choices.joinIntoString (", ");
    return nameOf (param) + " (" + identifierOf (param) + "): " + param.getCurrentValueAsText().trim() + ", " + values;
}
} // namespace hostedParameters
