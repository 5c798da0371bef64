#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// Puts the parameter changes made from the editor into the undo history, and nothing else. JUCE's parameter
// store writes every changed value into its tree on its own timer, whatever changed it, so the store is built
// without an undo manager and its tree follows the host quietly. The editor changes a parameter only inside a
// change gesture that it opens on the message thread (the host never opens one), so a value set on the thread
// that has the parameter's gesture open is written into the tree here at once, through the undo manager, in
// the step the editor has open. Values from any other thread, or outside a gesture, are the host's.
class UndoRecorder final : private juce::AudioProcessorListener
{
public:
    UndoRecorder (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& store, juce::UndoManager& history);
    ~UndoRecorder() override;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    void record (int index, float newValue);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& store;
    juce::UndoManager& history;

    // Per parameter: the thread that has a gesture open on it (none: null), read on any thread; and how many
    // gestures are open (message thread only).
    std::vector<std::atomic<juce::Thread::ThreadID>> gestureThread;
    std::vector<int> openGestures;

    JUCE_DECLARE_NON_COPYABLE (UndoRecorder)
};
