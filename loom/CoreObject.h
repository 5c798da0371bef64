#pragma once

#include "AudioBufferConverterData.h"
#include "BaseInterface.h"
#include "Engine.h"
#include "ParameterEventInterface.h"
#include "ProbingInterface.h"
#include "UniquePtr.h"

#include <memory>

namespace Loom
{

// The runtime's face to its host: owns the engine and one asynchronous multi-producer parameter
// interface, forwards parameter queries and changes and hands audio blocks to the engine.
//
//     CoreObject core (UniquePtr<PatcherInterface> (new MyPatcher()));
//     core.prepareToProcess (48000.0, 512, true);
//     const auto amount = core.findParameterIndex ("amount");
//     core.setParameterValue (amount, 50.0, 0.0);   // any thread; due at the next block
//     core.process (inputs, 2, outputs, 2, frames); // audio thread
class CoreObject : public BaseInterface,
                   public ProbingInterface
{
public:
    // An empty pointer leaves the engine with its NullPatcher.
    explicit CoreObject (UniquePtr<PatcherInterface> patcher = {});
    ~CoreObject() override;

    CoreObject (const CoreObject&) = delete;
    CoreObject& operator= (const CoreObject&) = delete;

    // Parameters: names and ranges from the engine's patcher, values through the interface.
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    void setParameterValueNormalized (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    void initialize() override {}

    Index getNumMidiInputPorts() const override;
    Index getNumMidiOutputPorts() const override;
    Index getNumInputChannels() const override;
    Index getNumOutputChannels() const override;

    std::int64_t getProbingChannels (std::uint32_t outputIndex) const override;

    // The index of a parameter identifier, or all ones when the patcher has none such.
    ParameterIndex findParameterIndex (const char* id) const;

    // Must not overlap process.
    bool prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force);

    // Audio thread; no MIDI.
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames);

    // Any thread, one at a time; see Engine::setPatcher.
    bool setPatcher (UniquePtr<PatcherInterface> patcher);

    Engine& getEngine() noexcept { return *runtimeEngine; }
    ParameterEventInterface& getParameterInterface() noexcept { return *parameterInterface; }

private:
    UniquePtr<Engine> runtimeEngine;
    UniquePtr<ParameterEventInterface> parameterInterface;
    // Never filled: this runtime is handed double-precision audio.
    AudioBufferConverterData inputConverter;
    AudioBufferConverterData outputConverter;
};

} // namespace Loom
