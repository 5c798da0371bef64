#pragma once

#include "plugin/LatencyHandOver.h"
#include "plugin/SlotChange.h"
#include "plugin/TavrinelEngine.h"
#include "plugin/UndoRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SealedPreset;

// The plug-in instance: parameter store, undo history, the signal engine and the host's queries.
class TavrinelProcessor final : public juce::AudioProcessor,
                                public juce::AudioProcessorValueTreeState::Listener,
                                public juce::AsyncUpdater
{
public:
    TavrinelProcessor();
    ~TavrinelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // Parameter snapshot, A/B slots and the preset name (message thread, except what the state calls use).
    juce::ValueTree snapshotParams() const;
    void applyParams (const juce::ValueTree& params);
    void setPresetName (const juce::String& name);
    juce::String getPresetName() const;
    void switchSlot (bool toB);
    void copyToOtherSlot();

    // The preset the parameters were last loaded from or saved as, kept here so the editor's mark outlives the
    // editor and travels with the host's state: true while the parameters differ from it ("Default" never).
    bool isPresetModified() const;

    // Preset files.
    juce::File getPresetFolder() const;
    juce::Array<juce::File> listPresets() const;
    bool loadPreset (const juce::File& file);
    bool loadPreset (const juce::File& file, const SealedPreset& sealedForm);
    // False, with nothing written, when the preset can't be written: among others a link that leads nowhere, or
    // a file its owner made read-only. A link to a preset file is written through and stays.
    bool savePreset (const juce::File& chosen);
    // The file a save writes for the file the user chose: white space (any Unicode white space) comes off both
    // ends, a typed ".keshpr" or ".keshp" (any case) gives way to ".keshpr", any other dot is part of the name
    // ("Mix v1.2" is written as "Mix v1.2.keshpr").
    static juce::File presetFileFor (const juce::File& chosen);
    // Whether a chosen file names a preset: something more than white space once that extension is off.
    static bool namesAPreset (const juce::File& chosen);
    // Where stepping through the files goes on from: the file last loaded or tried while the preset name is
    // still the one it left, else the last file of that name; -1 when none.
    int currentPresetIndex (const juce::Array<juce::File>& files) const;

private:
    // Held while a host's thread destroys the processor, from the destructor until the last member is gone
    // (declared first, so destroyed last). See the destructor.
    std::unique_ptr<juce::MessageManagerLock> messageThreadHold;

public:
    // The store keeps no undo manager of its own: it would put the host's changes into the history too.
    juce::AudioProcessorValueTreeState apvts;
    juce::UndoManager undoManager; // what the editor changed; see UndoRecorder
    TavrinelEngine engine;
    std::function<bool (const juce::String&)> isParamLocked;

private:
    UndoRecorder undoRecorder;

    bool restoreCurrentForm (const char* data, std::size_t size);
    juce::ValueTree withFiniteValues (const juce::ValueTree& stored) const;
    bool restoreV1 (const void* data, int sizeInBytes);
    bool applySlotXml (const juce::XmlElement* slot);
    bool applyPlainPreset (const juce::XmlElement& root);
    bool applySealedPreset (const juce::XmlElement& root);
    bool presetMayCarry (const juce::String& parameterId) const;
    bool readPreset (const juce::File& file, const SealedPreset& sealedForm);
    void rememberPresetBaseline (const juce::String& name);
    void applyStoreValues (const juce::ValueTree& stored);
    void historyEndsHere();
    void storeChanged();
    void syncStoreTree();
    juce::ValueTree storeCopy (const std::optional<juce::String>& name) const;
    TavrinelEngine::Settings readSettings() const noexcept;
    int oversamplingIndexFor (double sampleRate) const noexcept;
    void reportLatency();

    std::atomic<float>* amountParam = nullptr;
    std::atomic<float>* inputGainParam = nullptr;
    std::atomic<float>* outputGainParam = nullptr;
    std::atomic<float>* autoGainParam = nullptr;
    std::atomic<float>* clipParam = nullptr;
    std::atomic<float>* clipKneeParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* oversamplingParam = nullptr;
    std::atomic<float>* linkParam = nullptr;
    std::atomic<float>* clipModeParam = nullptr;

    juce::AudioBuffer<float> workBuffer;
    int chunkSize = 512;
    int lastOsChoice = -1;

    // The preset file last loaded, tried or saved, with the preset name it left (message thread).
    juce::File presetPosition;
    juce::String presetPositionName;

    // Hosts prepare and release on threads of their own while the message thread may be re-preparing:
    // these never overlap. The host is told of the new latency after it is released (reportLatency). The audio
    // thread never takes it.
    juce::CriticalSection lifecycleLock;
    LatencyHandOver latencyHandOver;

public:
    // A host may save and restore state from a thread of its own while the editor reads and changes the same
    // things on the message thread. The store's tree and the undo history are touched on the message thread
    // only (a restore sets the parameters on the host's thread and leaves the name in the tree and the clearing
    // of the history to the message thread); this lock guards the few values both sides share: the preset name,
    // the other slot, the preset baseline and a history waiting to be cleared. It is held only to read or write
    // them: nothing that calls the host or a listener runs under it, so a host that holds its own lock while
    // it saves or restores can never wait for a thread that waits for that lock. The audio thread never takes it.
    juce::CriticalSection stateLock;

    // The A/B slot shown (only 1 means B) and the snapshot of the other one (under stateLock); the editor
    // switches and copies.
    std::atomic<int> currentSlot { 0 };
    juce::ValueTree otherSlotParams;

private:
    // The slot shown and the other slot's snapshot, read together under stateLock.
    SlotChange::Slots slotsNow();

    // Under stateLock. The name readers see (none set: "Default"); the store's tree carries a copy, written on
    // the message thread.
    std::optional<juce::String> presetName;
    juce::ValueTree presetBaseline; // the parameters as the preset named presetBaselineName left them
    juce::String presetBaselineName;
    bool historyOutdated = false;   // a state was restored: the message thread clears the undo history
    std::atomic<bool> storeSyncPending { false }; // the message thread has the above to catch up with

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinelProcessor)
};
