#pragma once

#include "ParameterEventInterfaceImpl.h"

#include <vector>

namespace Loom
{

class EngineCore;
class EventHandler;

// A parameter interface for the thread that runs the engine: everything goes to the engine at
// once, and what the patcher sends out reaches the listener before the call that caused it returns.
class ParameterInterfaceSync : public ParameterEventInterfaceImpl
{
public:
    // Registers itself with the engine; the engine must outlive it.
    ParameterInterfaceSync (EngineCore& engineToUse, EventHandler* handlerToUse);
    ~ParameterInterfaceSync() override;

    ParameterInterfaceSync (const ParameterInterfaceSync&) = delete;
    ParameterInterfaceSync& operator= (const ParameterInterfaceSync&) = delete;

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    // Events in the past are moved to now; a preset request is answered before this returns.
    void scheduleEvent (EventVariant event) override;
    void drainEvents() override {}

    void refreshParameterCountAndValues() override;
    void notifyParameterValueChanged (ParameterEvent cause, ParameterIndex index, ParameterValue value) override;
    void drainIncomingQueueToEventList (EventList<EventVariant>&, MillisecondTime) override {}
    void pushDirtyParameters (MillisecondTime) override {}
    void pushOutgoingEvent (EventVariant event) override;
    void notifyOutgoingEvents() override {}
    bool isActive() override { return true; }
    void deactivate() override {}
    void notifyParameterInterfaceDeleted() override {}

protected:
    EngineCore& engine;
    EventHandler* handler = nullptr;
    // The last value of each parameter as this interface knows it.
    std::vector<ParameterValue> values;

private:
    bool isEchoOfOwnSetting (const ParameterEvent& cause, ParameterIndex index, ParameterValue value) const;
};

} // namespace Loom
