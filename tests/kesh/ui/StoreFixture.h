/*
 * Provides a test processor whose AudioProcessorValueTreeState holds five parameters: two ranged
 * floats, two choices and a bool. It also provides GestureLog, which listens on a processor and
 * counts, per parameter index, the gesture begins, gesture ends and value changes the processor
 * reports. Tests build a StoreProcessor, bind widgets to its state by parameter ID, and attach a
 * GestureLog to the same processor to check what a widget sent to the host.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace kesh::ui::test
{
// A minimal processor with one parameter of each kind the widgets bind to, as a real parameter store.
class StoreProcessor : public juce::AudioProcessor
{
public:
    // state is built with the address of undoManager, so undoManager must be declared before
    // state, as it is. The layout is made anew for each processor.
    StoreProcessor() : state (*this, &undoManager, "Store", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // amount runs from 0 to 100 in steps of 1, and gain from -42 to 42 in steps of 0.01; both
        // start at 0.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                            juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (-42.0f, 42.0f, 0.01f), 0.0f));
        // mode's three choices match the segments of the bound Segmented in the tests, and
        // factor's five choices start at index 3.
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                             juce::StringArray { "Digital", "Transformer", "Diode" }, 0));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "factor", 1 }, "Factor",
                                                             juce::StringArray { "Off", "2x", "4x", "8x", "16x" }, 3));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "switch", 1 }, "Switch", false));
        return l;
    }

    const juce::String getName() const override { return "Store"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};

// Counts the host gestures and value changes the processor reports, per parameter index.
class GestureLog : public juce::AudioProcessorListener
{
public:
    // Registers at once and unregisters in the destructor, so a log must be destroyed before the
    // processor it watches.
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // Keyed by parameter index. An index appears only after its first event, so size() counts the
    // parameters that saw one.
    std::map<int, int> begins, ends, changes;

private:
    juce::AudioProcessor& processor;
};
} // namespace kesh::ui::test
