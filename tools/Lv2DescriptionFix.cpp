// tavrinel_lv2_description <bundle>
// Mends the description JUCE 7.0.5 writes for the LV2 bundle. In dsp.ttl, from the processor's own parameters:
// - a choice's scale points carry the choice's index, which is what a host sends back (JUCE writes the
//   normalised 0..1 position, so a host picking "8x" would select "2x");
// - the plug-in's class is a distortion plug-in;
// - the maintainer has no empty homepage or mailbox (an empty URI resolves to the description file itself);
// - parameters labelled "dB" or "%" carry the LV2 units for them.
// In manifest.ttl: JUCE lists one preset per program, and the processor's one program has no name, so hosts would
// offer a blank preset that does nothing; a preset without a name is left out.
// Fails, leaving that file alone, when a file is not laid out as expected.
#include "plugin/PluginProcessor.h"

#include <functional>
#include <iostream>
#include <map>

namespace
{
struct ParameterFacts
{
    juce::StringArray scalePointLabels; // in index order; empty for continuous parameters
    juce::String unit;                  // an LV2 unit, or empty
};

using Facts = std::map<juce::String, ParameterFacts>;

juce::String lv2UnitFor (const juce::String& label)
{
    if (label == "dB")
        return "units:db";
    if (label == "%")
        return "units:pc";
    return {};
}

Facts factsOf (juce::AudioProcessor& processor)
{
    Facts facts;
    for (auto* param : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;

        ParameterFacts f;
        f.unit = lv2UnitFor (ranged->getLabel());
        const int steps = ranged->getNumSteps();
        if (ranged->isDiscrete() && steps >= 2)
            for (int i = 0; i < steps; ++i)
                f.scalePointLabels.add (ranged->getText ((float) i / (float) (steps - 1), 1024));
        facts[ranged->getParameterID()] = f;
    }
    return facts;
}

juce::String quoted (const juce::String& line)
{
    return line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
}

// Rewrites the description, or returns an error text.
juce::String mend (const juce::StringArray& in, const Facts& facts, juce::StringArray& out)
{
    const ParameterFacts* current = nullptr; // the parameter whose block this is
    juce::String currentId;
    int scalePoint = 0;
    juce::String lastLabel;
    bool classMended = false;
    std::map<juce::String, int> pointsSeen;

    for (const auto& line : in)
    {
        if (line.startsWith ("plug:") && ! line.containsAnyOf (" \t"))
        {
            currentId = line.fromFirstOccurrenceOf ("plug:", false, false);
            const auto it = facts.find (currentId);
            current = it != facts.end() ? &it->second : nullptr;
            scalePoint = 0;
        }
        else if (line.isEmpty())
        {
            current = nullptr;
        }

        const auto trimmed = line.trim();

        if (trimmed == "foaf:homepage <> ;" || trimmed == "foaf:mbox <> ;")
            continue;

        if (trimmed == "a lv2:Plugin , lv2:DistortionPlugin ;")
            classMended = true; // mended before

        if (trimmed == "a lv2:Plugin ;" && current == nullptr)
        {
            out.add ("\ta lv2:Plugin , lv2:DistortionPlugin ;");
            classMended = true;
            continue;
        }

        if (current != nullptr && trimmed.startsWith ("units:unit"))
            continue; // written afresh below

        if (current != nullptr && trimmed.startsWith ("rdfs:label") && line.startsWith ("\t\t"))
            lastLabel = quoted (trimmed);

        if (current != nullptr && trimmed.startsWith ("rdf:value"))
        {
            if (scalePoint >= current->scalePointLabels.size() || current->scalePointLabels[scalePoint] != lastLabel)
                return "unexpected scale point \"" + lastLabel + "\" of " + currentId;
            out.add ("\t\trdf:value " + juce::String (scalePoint) + " ;");
            pointsSeen[currentId] = ++scalePoint;
            continue;
        }

        out.add (line);

        if (current != nullptr && trimmed == "a lv2:Parameter ;" && current->unit.isNotEmpty())
            out.add ("\tunits:unit " + current->unit + " ;");
    }

    if (! classMended)
        return "no plug-in class line";

    for (const auto& [id, f] : facts)
        if (pointsSeen[id] != f.scalePointLabels.size())
            return id + " has " + juce::String (pointsSeen[id]) + " scale points, not " + juce::String (f.scalePointLabels.size());

    return {};
}

// Drops the manifest's nameless presets (each a block of lines between blank lines), or returns an error text.
juce::String mendManifest (const juce::StringArray& in, juce::StringArray& out)
{
    bool pluginSeen = false;
    juce::StringArray block;

    const auto endBlock = [&] {
        const bool namelessPreset = block.contains ("\ta pset:Preset ;") && block.contains ("\trdfs:label \"\" ;");
        pluginSeen = pluginSeen || block.contains ("\ta lv2:Plugin ;");
        if (! namelessPreset)
            out.addArray (block);
        block.clear();
    };

    for (const auto& line : in)
    {
        block.add (line);
        if (line.isEmpty())
            endBlock();
    }
    endBlock();

    while (! out.isEmpty() && out[out.size() - 1].isEmpty())
        out.remove (out.size() - 1);

    return pluginSeen ? juce::String() : juce::String ("no plug-in in the manifest");
}

using Mender = std::function<juce::String (const juce::StringArray&, juce::StringArray&)>;

// Rewrites one file of the bundle through the mender; false (with a message) when it can't.
bool mendFile (const juce::File& file, const Mender& mender)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    if (lines.isEmpty())
    {
        std::cerr << "tavrinel_lv2_description: cannot read " << file.getFullPathName() << "\n";
        return false;
    }

    juce::StringArray mended;
    if (const auto error = mender (lines, mended); error.isNotEmpty())
    {
        std::cerr << "tavrinel_lv2_description: " << file.getFullPathName() << ": " << error << "\n";
        return false;
    }

    if (! file.replaceWithText (mended.joinIntoString ("\n") + "\n", false, false, "\n"))
    {
        std::cerr << "tavrinel_lv2_description: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tavrinel_lv2_description <bundle>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceSetUp;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    Facts facts;
    {
        TavrinelProcessor processor;
        facts = factsOf (processor);
    }

    const auto mendDsp = [&facts] (const juce::StringArray& in, juce::StringArray& out) { return mend (in, facts, out); };
    const bool ok = mendFile (bundle.getChildFile ("dsp.ttl"), mendDsp) && mendFile (bundle.getChildFile ("manifest.ttl"), mendManifest);
    return ok ? 0 : 1;
}
