#pragma once

#include "EngineLink.h"
#include "MessageInfo.h"
#include "PatcherEventTarget.h"
#include "ProbingInterface.h"
#include "ProcessInterface.h"

namespace Loom
{

class DataRef;
class PatcherStateInterface;

// The contract between the engine and every generated patcher and subpatcher.
// The engine owns its patcher and releases it only through destroy().
class PatcherInterface : public ProcessInterface,
                         public PatcherEventTarget,
                         public EngineLink,
                         public ProbingInterface
{
public:
    using BaseInterface::initialize;

    ~PatcherInterface() override = default;

    virtual void destroy() = 0;
    virtual void dump() {}

    // Whatever the patcher wants to carry over when it is replaced.
    virtual void getState (PatcherStateInterface& state) = 0;
    virtual void initialize (PatcherStateInterface&) { initialize(); }

    virtual void getPreset (PatcherStateInterface&) {}
    virtual void setPreset (MillisecondTime, PatcherStateInterface&) {}

    virtual DataRefIndex getNumDataRefs() const = 0;
    virtual DataRef* getDataRef (DataRefIndex index) = 0;

    // Extra signal channels the engine adds to the audio channel counts.
    virtual Index getNumSignalInParameters() const = 0;
    virtual Index getNumSignalOutParameters() const = 0;

    virtual const char* resolveTag (MessageTag tag) const = 0;

    virtual Index getNumMessages() const { return 0; }
    virtual MessageInfo getMessageInfo (Index) const { return NullMessageInfo; }

    virtual Index getMaxBlockSize() const = 0;
    virtual SampleRate getSampleRate() const = 0;

    // True when the patcher can only process blocks of exactly its maximum block size.
    virtual bool hasFixedVectorSize() const = 0;

    virtual void sendParameter (ParameterIndex, bool /*ignoreValue*/) {}

    virtual ParameterValue getPolyParameterValue (PatcherInterface** /*voices*/, ParameterIndex index)
    {
        return getParameterValue (index);
    }

    virtual void setPolyParameterValue (PatcherInterface** /*voices*/, ParameterIndex index,
                                        ParameterValue value, MillisecondTime time)
    {
        setParameterValue (index, value, time);
    }
};

} // namespace Loom
