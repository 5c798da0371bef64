#pragma once

#include "EngineLink.h"
#include "EventTarget.h"
#include "ProcessInterface.h"

namespace Loom
{

// An object compiled apart from the patcher that a patcher owns and drives like its own:
// parameters, audio, and the clock and MIDI events the engine delivers to it.
class ExternalBase : public ProcessInterface,
                     public EngineLink,
                     public EventTarget
{
public:
    ~ExternalBase() override = default;
};

} // namespace Loom
