#pragma once

#include "InterleavedAudioBuffer.h"

namespace Loom
{

// The view kind every patch object uses on a data reference.
class Float64Buffer : public InterleavedAudioBuffer<double, DataRef>
{
public:
    using InterleavedAudioBuffer<double, DataRef>::InterleavedAudioBuffer;
};

} // namespace Loom
