/*
 * Wraps an Engine made in the constructor, together with a parameter interface the engine hands
 * out for asynchronous use by several producers. Queries for names, ids, info, index lookup and
 * probing channels go straight to the engine. Port and channel counts come from its current
 * patcher. Parameter reads, writes and value conversions go through the parameter interface. Audio
 * preparation, processing and patcher replacement forward to the engine, and process passes its
 * last two arguments as null.
 */
#include "CoreObject.h"

#include "MakeUnique.h"

namespace Loom
{

CoreObject::CoreObject (UniquePtr<PatcherInterface> patcher)
    : runtimeEngine (make_unique<Engine>()),
      parameterInterface (runtimeEngine->createParameterInterface (ParameterEventInterface::AsyncMultiProducer, nullptr))
{
    // An abandoned replacement releases the patcher with the argument.
    runtimeEngine->setPatcher (std::move (patcher));
}

// Members go in reverse order: the converters, then the interface (its handle posts its
// removal), then the engine with the patcher.
CoreObject::~CoreObject() = default;

ParameterIndex CoreObject::getNumParameters() const { return runtimeEngine->getNumParameters(); }
const char* CoreObject::getParameterName (ParameterIndex index) const { return runtimeEngine->getParameterName (index); }
const char* CoreObject::getParameterId (ParameterIndex index) const { return runtimeEngine->getParameterId (index); }
void CoreObject::getParameterInfo (ParameterIndex index, ParameterInfo* info) const { runtimeEngine->getParameterInfo (index, info); }

ParameterValue CoreObject::getParameterValue (ParameterIndex index)
{
    // Unlike the metadata queries above, values are read and written through the parameter
    // interface.
    return parameterInterface->getParameterValue (index);
}

void CoreObject::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    parameterInterface->setParameterValue (index, value, time);
}

void CoreObject::setParameterValueNormalized (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time)
{
    parameterInterface->setParameterValueNormalized (index, normalizedValue, time);
}

ParameterValue CoreObject::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return parameterInterface->convertToNormalizedParameterValue (index, value);
}

ParameterValue CoreObject::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return parameterInterface->convertFromNormalizedParameterValue (index, normalizedValue);
}

ParameterValue CoreObject::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return parameterInterface->constrainParameterValue (index, value);
}

// These ask the patcher installed at the time of the call, so they follow any patcher that
// setPatcher installs.
Index CoreObject::getNumMidiInputPorts() const { return runtimeEngine->getPatcher().getNumMidiInputPorts(); }
Index CoreObject::getNumMidiOutputPorts() const { return runtimeEngine->getPatcher().getNumMidiOutputPorts(); }
Index CoreObject::getNumInputChannels() const { return runtimeEngine->getPatcher().getNumInputChannels(); }
Index CoreObject::getNumOutputChannels() const { return runtimeEngine->getPatcher().getNumOutputChannels(); }

std::int64_t CoreObject::getProbingChannels (std::uint32_t outputIndex) const
{
    return runtimeEngine->getProbingChannels (outputIndex);
}

ParameterIndex CoreObject::findParameterIndex (const char* id) const
{
    return runtimeEngine->getParameterIndexForId (id);
}

bool CoreObject::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    return runtimeEngine->prepareToProcess (sampleRate, maxBlockSize, force);
}

void CoreObject::process (const SampleValue* const* inputs, Index numInputs,
                          SampleValue* const* outputs, Index numOutputs, Index frames)
{
    runtimeEngine->process (inputs, numInputs, outputs, numOutputs, frames, nullptr, nullptr);
}

bool CoreObject::setPatcher (UniquePtr<PatcherInterface> patcher)
{
    // The engine's answer is returned unchanged, so callers learn whether the new patcher was
    // taken.
    return runtimeEngine->setPatcher (std::move (patcher));
}

} // namespace Loom
