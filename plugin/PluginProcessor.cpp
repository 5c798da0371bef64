#include "PluginProcessor.h"

#include "ParameterIds.h"

namespace
{
juce::String dbText (float value, int)
{
    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
}

float dbFromText (const juce::String& text)
{
    return (float) text.retainCharacters ("0123456789.-").getDoubleValue();
}

int chosenIndex (const std::atomic<float>* raw)
{
    return (int) raw->load();
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TavrinelProcessor::createLayout()
{
    using namespace juce;
    namespace ids = ParameterIds;

    auto amountText = [] (float value, int) { return String (roundToInt (value)) + "%"; };
    auto amountParse = [] (const String& text) { return (float) text.retainCharacters ("0123456789.").getDoubleValue(); };
    auto softnessText = [] (float value, int) -> String
    {
        if (value < 0.5f)
            return "Hard";
        return String (roundToInt (value)) + "%";
    };

    auto gainAttributes = [] (AudioProcessorParameter::Category category)
    {
        return AudioParameterFloatAttributes()
            .withLabel ("dB")
            .withCategory (category)
            .withStringFromValueFunction (dbText)
            .withValueFromStringFunction (dbFromText);
    };

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ids::autoGainComp, 1 }, "Automatic Gain Compensation", true));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ids::link, 1 }, "Link", false));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ids::bypass, 1 }, "Bypass", false));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::inputGain, 1 }, "Input Gain",
                                                       NormalisableRange<float> (-42.0f, 42.0f, 0.01f), 0.0f,
                                                       gainAttributes (AudioProcessorParameter::inputGain)));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::outputGain, 1 }, "Output Gain",
                                                       NormalisableRange<float> (-42.0f, 42.0f, 0.01f), 0.0f,
                                                       gainAttributes (AudioProcessorParameter::outputGain)));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::amount, 1 }, "Effect Amount",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f), 0.0f,
                                                       AudioParameterFloatAttributes()
                                                           .withLabel ("%")
                                                           .withStringFromValueFunction (amountText)
                                                           .withValueFromStringFunction (amountParse)));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ids::oversampling, 2 }, "Oversampling",
                                                        StringArray { "Off", "2x", "4x", "8x", "16x" }, 3));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { ids::clip, 2 }, "Clip", false));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { ids::clipMode, 2 }, "Clip Mode",
                                                        StringArray { "Digital", "Transformer", "Diode" }, 0));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { ids::clipKnee, 2 }, "Clip Softness",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f), 50.0f,
                                                       AudioParameterFloatAttributes()
                                                           .withLabel ("%")
                                                           .withStringFromValueFunction (softnessText)));
    return layout;
}

TavrinelProcessor::TavrinelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "TavrinelV2", createLayout())
{
    namespace ids = ParameterIds;
    amountParam = apvts.getRawParameterValue (ids::amount);
    inputGainParam = apvts.getRawParameterValue (ids::inputGain);
    outputGainParam = apvts.getRawParameterValue (ids::outputGain);
    autoGainParam = apvts.getRawParameterValue (ids::autoGainComp);
    clipParam = apvts.getRawParameterValue (ids::clip);
    clipKneeParam = apvts.getRawParameterValue (ids::clipKnee);
    bypassParam = apvts.getRawParameterValue (ids::bypass);
    oversamplingParam = apvts.getRawParameterValue (ids::oversampling);
    linkParam = apvts.getRawParameterValue (ids::link);
    clipModeParam = apvts.getRawParameterValue (ids::clipMode);

    apvts.addParameterListener (ids::oversampling, this);
}

TavrinelProcessor::~TavrinelProcessor()
{
    apvts.removeParameterListener (ParameterIds::oversampling, this);
    cancelPendingUpdate();
}

const juce::String TavrinelProcessor::getName() const { return "Tavrinel"; }

void TavrinelProcessor::prepareToPlay (double, int samplesPerBlock)
{
    chunkSize = juce::jmax (samplesPerBlock, 32);
    lastOsChoice = chosenIndex (oversamplingParam);
    workBuffer.setSize (2, chunkSize, false, false, true);
    setLatencySamples (0);
}

void TavrinelProcessor::releaseResources() {}

void TavrinelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    // Mono in, stereo out: the second output starts as a copy of the one input.
    if (numIn == 1)
        for (int ch = 1; ch < numOut; ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, buffer.getNumSamples());
}

double TavrinelProcessor::getTailLengthSeconds() const { return 0.0; }
bool TavrinelProcessor::acceptsMidi() const { return false; }
bool TavrinelProcessor::producesMidi() const { return false; }
bool TavrinelProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* TavrinelProcessor::getBypassParameter() const
{
    return apvts.getParameter (ParameterIds::bypass);
}

juce::AudioProcessorEditor* TavrinelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TavrinelProcessor::hasEditor() const { return true; }
int TavrinelProcessor::getNumPrograms() { return 1; }
int TavrinelProcessor::getCurrentProgram() { return 0; }
void TavrinelProcessor::setCurrentProgram (int) {}
const juce::String TavrinelProcessor::getProgramName (int) { return {}; }
void TavrinelProcessor::changeProgramName (int, const juce::String&) {}

bool TavrinelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == stereo && out == stereo) || (in == mono && out == mono) || (in == mono && out == stereo);
}

void TavrinelProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == ParameterIds::oversampling)
        triggerAsyncUpdate();
}

void TavrinelProcessor::handleAsyncUpdate()
{
    // Re-preparation for a new oversampling choice arrives with the signal chain.
    if (getSampleRate() <= 0.0)
        return;
    lastOsChoice = chosenIndex (oversamplingParam);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavrinelProcessor();
}
