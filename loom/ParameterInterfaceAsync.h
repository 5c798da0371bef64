#pragma once

#include "ParameterEventInterface.h"

#include <memory>

namespace Loom
{

class ParameterEventInterfaceImpl;

// The user's handle on an asynchronous parameter interface. It shares the implementation with
// the engine; deleting it asks the engine to stop serving the implementation.
class ParameterInterfaceAsync final : public ParameterEventInterface
{
public:
    // The engine makes the handle first and gives it its implementation right after.
    ParameterInterfaceAsync() = default;
    explicit ParameterInterfaceAsync (std::shared_ptr<ParameterEventInterfaceImpl> implementationToUse);
    ~ParameterInterfaceAsync() override;

    ParameterInterfaceAsync (const ParameterInterfaceAsync&) = delete;
    ParameterInterfaceAsync& operator= (const ParameterInterfaceAsync&) = delete;

    void setImplementation (std::shared_ptr<ParameterEventInterfaceImpl> implementationToUse);
    const std::shared_ptr<ParameterEventInterfaceImpl>& getImplementation() const noexcept { return implementation; }

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;
    void scheduleEvent (EventVariant event) override;
    void drainEvents() override;

private:
    std::shared_ptr<ParameterEventInterfaceImpl> implementation;
};

} // namespace Loom
