#pragma once

#include "ParameterInterface.h"

namespace Loom
{

// Parameters plus the port and channel counts of whatever processes audio.
class BaseInterface : public ParameterInterface
{
public:
    virtual void initialize() {}

    virtual Index getNumMidiInputPorts() const = 0;
    virtual Index getNumMidiOutputPorts() const = 0;
    virtual Index getNumInputChannels() const = 0;
    virtual Index getNumOutputChannels() const = 0;
};

} // namespace Loom
