#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "TavrinelEditor.h"

#include <cmath>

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

// Parameter values from a host or typed text may be NaN; none of them may reach the chain.
float limited (const std::atomic<float>* raw, float lowest, float highest, float fallback) noexcept
{
    const float value = raw->load (std::memory_order_relaxed);
    return std::isnan (value) ? fallback : juce::jlimit (lowest, highest, value);
}

bool isOn (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed) > 0.5f;
}

int chosenIndex (const std::atomic<float>* raw, int highest, int fallback) noexcept
{
    return (int) limited (raw, 0.0f, (float) highest, (float) fallback);
}

float gainFromDb (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}

// The oversampling choice steps down once above 66 kHz and twice above 130 kHz, so the internal
// rate stays near that of 44.1 or 48 kHz at the chosen factor.
int steppedDown (int choice, double sampleRate) noexcept
{
    const int steps = sampleRate > 130000.0 ? 2 : (sampleRate > 66000.0 ? 1 : 0);
    return juce::jmax (0, choice - steps);
}

constexpr int defaultOversampling = 3;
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
      apvts (*this, nullptr, "TavrinelV2", createLayout()),
      undoRecorder (*this, apvts, undoManager)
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
    // LV2 and VST3 hosts on Linux destroy the processor on threads of their own, while JUCE's message thread
    // may be re-preparing the engine or flushing the parameter store. Off the message thread, wait until it
    // is between two messages and keep it there until every member is gone: a running re-preparation
    // finishes first, and neither a queued one nor the store's timer reaches this processor afterwards.
    // (Without a message loop, as after JUCE has stopped it, there is nothing to wait for.)
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && ! messages->isThisTheMessageThread())
        messageThreadHold = std::make_unique<juce::MessageManagerLock>();

    apvts.removeParameterListener (ParameterIds::oversampling, this);
    cancelPendingUpdate();
    const juce::ScopedLock sl (lifecycleLock); // a preparation on yet another thread ends first
}

const juce::String TavrinelProcessor::getName() const { return "Tavrinel"; }

void TavrinelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    {
        const juce::ScopedLock sl (lifecycleLock);
        chunkSize = juce::jmax (samplesPerBlock, 32);
        lastOsChoice = chosenIndex (oversamplingParam, 4, defaultOversampling);

        // A host that offers no usable rate gets silence until it prepares properly.
        if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
            return;

        engine.prepare (sampleRate, chunkSize, oversamplingIndexFor (sampleRate));
        workBuffer.setSize (2, chunkSize, false, false, true);
        latencyHandOver.prepared (engine.getLatency());
    }
    reportLatency();
}

void TavrinelProcessor::reportLatency()
{
    // Telling the host may call straight back into it (a host re-preparing at once), so no lock of ours is held.
    latencyHandOver.report ([this] (int latency) { setLatencySamples (latency); });
}

int TavrinelProcessor::oversamplingIndexFor (double sampleRate) const noexcept
{
    return steppedDown (lastOsChoice, sampleRate);
}

void TavrinelProcessor::releaseResources()
{
    // Nothing to free, but a host that frees its own buffers next must find no re-preparation running.
    const juce::ScopedLock sl (lifecycleLock);
}

TavrinelEngine::Settings TavrinelProcessor::readSettings() const noexcept
{
    TavrinelEngine::Settings s;
    s.amount = limited (amountParam, 0.0f, 100.0f, 0.0f);
    s.inputGain = gainFromDb (limited (inputGainParam, -42.0f, 42.0f, 0.0f));
    s.outputGain = gainFromDb (limited (outputGainParam, -42.0f, 42.0f, 0.0f));
    s.clip = isOn (clipParam);
    s.softness = limited (clipKneeParam, 0.0f, 100.0f, 50.0f) * 0.01f;
    s.clipMode = chosenIndex (clipModeParam, 2, 0);
    s.autoGain = isOn (autoGainParam);
    s.bypass = isOn (bypassParam);
    return s;
}

void TavrinelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const bool layoutUsable = numIn >= 1 && numIn <= 2 && numOut >= 1 && numOut <= 2
                              && buffer.getNumChannels() >= juce::jmax (numIn, numOut);

    // Unprepared, or a layout this chain was never offered: silence rather than a guess.
    if (! engine.isPrepared() || ! layoutUsable || workBuffer.getNumSamples() < chunkSize)
    {
        buffer.clear();
        return;
    }

    const auto settings = readSettings();
    const bool silentInput = buffer.hasBeenCleared();
    const int rightSource = numIn >= 2 ? 1 : 0;
    float* work[2] { workBuffer.getWritePointer (0), workBuffer.getWritePointer (1) };

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = juce::jmin (chunkSize, numSamples - start);

        if (silentInput)
        {
            juce::FloatVectorOperations::clear (work[0], n);
            juce::FloatVectorOperations::clear (work[1], n);
        }
        else
        {
            juce::FloatVectorOperations::copy (work[0], buffer.getReadPointer (0, start), n);
            juce::FloatVectorOperations::copy (work[1], buffer.getReadPointer (rightSource, start), n);
        }

        engine.process (work[0], work[1], n, settings);

        if (numOut == 1)
        {
            float* out = buffer.getWritePointer (0, start);
            for (int i = 0; i < n; ++i)
                out[i] = 0.5f * (work[0][i] + work[1][i]);
        }
        else
        {
            buffer.copyFrom (0, start, work[0], n);
            buffer.copyFrom (1, start, work[1], n);
        }
    }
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
    return new TavrinelEditor (*this);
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
    // A state restored or a preset name set on a host's thread reaches the store's tree here.
    if (storeSyncPending.exchange (false))
        syncStoreTree();

    {
        const juce::ScopedLock sl (lifecycleLock);

        // Never prepared: the next preparation picks the choice up.
        const int choice = chosenIndex (oversamplingParam, 4, defaultOversampling);
        if (choice == lastOsChoice || ! engine.isPrepared())
            return;

        const double sampleRate = engine.getSampleRate();

        // The wrapper holds the callback lock around every block and outputs silence while suspended,
        // so the engine can be rebuilt here on the message thread.
        suspendProcessing (true);
        lastOsChoice = choice;
        engine.prepare (sampleRate, chunkSize, oversamplingIndexFor (sampleRate));
        latencyHandOver.prepared (engine.getLatency());
        suspendProcessing (false);
    }

    reportLatency();
    updateHostDisplay (ChangeDetails().withLatencyChanged (true));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavrinelProcessor();
}
