#pragma once

#include "BaseInterface.h"

namespace Loom
{

// Preparation and block processing of double-precision audio.
class ProcessInterface : public BaseInterface
{
public:
    // The engine ignores the result.
    virtual void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) = 0;

    virtual void process (const SampleValue* const* inputs, Index numInputs,
                          SampleValue* const* outputs, Index numOutputs,
                          Index frames) = 0;
};

} // namespace Loom
