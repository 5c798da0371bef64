/*
 * Forwards every parameter and event call of the user's handle to a shared implementation that the
 * engine also holds. The constructor or setImplementation stores the shared pointer, and each call
 * dereferences it, so one must be set before any other call. On destruction only an implementation
 * still marked active is told the handle is gone.
 */
#include "ParameterInterfaceAsync.h"

#include "ParameterEventInterfaceImpl.h"

#include <utility>

namespace Loom
{

ParameterInterfaceAsync::ParameterInterfaceAsync (std::shared_ptr<ParameterEventInterfaceImpl> implementationToUse)
    : implementation (std::move (implementationToUse))
{
}

ParameterInterfaceAsync::~ParameterInterfaceAsync()
{
    // An implementation that has been deactivated, or an empty pointer, gets no deletion notice.
    if (implementation != nullptr && implementation->isActive())
        implementation->notifyParameterInterfaceDeleted();
}

void ParameterInterfaceAsync::setImplementation (std::shared_ptr<ParameterEventInterfaceImpl> implementationToUse)
{
    // Replaces any earlier implementation without notifying it. The old one lives on for as long
    // as another shared owner holds it.
    implementation = std::move (implementationToUse);
}

ParameterIndex ParameterInterfaceAsync::getNumParameters() const { return implementation->getNumParameters(); }
const char* ParameterInterfaceAsync::getParameterName (ParameterIndex index) const { return implementation->getParameterName (index); }
const char* ParameterInterfaceAsync::getParameterId (ParameterIndex index) const { return implementation->getParameterId (index); }
void ParameterInterfaceAsync::getParameterInfo (ParameterIndex index, ParameterInfo* info) const { implementation->getParameterInfo (index, info); }
ParameterValue ParameterInterfaceAsync::getParameterValue (ParameterIndex index) { return implementation->getParameterValue (index); }

void ParameterInterfaceAsync::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    implementation->setParameterValue (index, value, time);
}

ParameterValue ParameterInterfaceAsync::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    return implementation->convertToNormalizedParameterValue (index, value);
}

ParameterValue ParameterInterfaceAsync::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    return implementation->convertFromNormalizedParameterValue (index, normalizedValue);
}

ParameterValue ParameterInterfaceAsync::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    return implementation->constrainParameterValue (index, value);
}

void ParameterInterfaceAsync::scheduleEvent (EventVariant event)
{
    // Moves the variant along instead of copying it.
    implementation->scheduleEvent (std::move (event));
}

void ParameterInterfaceAsync::drainEvents()
{
    implementation->drainEvents();
}

} // namespace Loom
