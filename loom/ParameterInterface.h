/*
 * Declares the abstract parameter surface that every interface implements: the count, names, ids,
 * info, plain values and range conversions. The two normalized accessors are built from the other
 * virtuals, so an implementation only needs plain get and set plus the conversions to get them.
 */
#pragma once

#include "ParameterInfo.h"
#include "Types.h"

namespace Loom
{

// The eleven operations that begin every parameter interface of the runtime.
class ParameterInterface
{
public:
    virtual ~ParameterInterface() = default;

    virtual ParameterIndex getNumParameters() const = 0;
    virtual const char* getParameterName (ParameterIndex index) const = 0;
    virtual const char* getParameterId (ParameterIndex index) const = 0;
    virtual void getParameterInfo (ParameterIndex index, ParameterInfo* info) const = 0;

    virtual ParameterValue getParameterValue (ParameterIndex index) = 0;
    virtual void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) = 0;

    // Reads the plain value, then converts it with the same index.
    virtual ParameterValue getParameterNormalized (ParameterIndex index)
    {
        return convertToNormalizedParameterValue (index, getParameterValue (index));
    }

    // Converts first, then sets. The converted value and the time go to setParameterValue
    // unchanged, so any constraining is that method's job.
    virtual void setParameterValueNormalized (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time)
    {
        setParameterValue (index, convertFromNormalizedParameterValue (index, normalizedValue), time);
    }

    virtual ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const = 0;
    virtual ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const = 0;
    virtual ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const = 0;
};

} // namespace Loom
