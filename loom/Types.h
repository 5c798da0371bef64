#pragma once

#include <cstdint>

namespace Loom
{

// Integer widths shared by the whole runtime and the generated patch.
using Index = std::uint64_t;           // counts of parameters, ports, channels, messages, samples
using ParameterIndex = std::uint64_t;
using DataRefIndex = std::int64_t;
using ClockIndex = std::int64_t;
using SampleOffset = std::int64_t;
using MessageTag = std::uint32_t;
using ObjectId = std::uint32_t;
using MidiPort = std::int32_t;
using TransportState = std::int32_t;
using MillisecondTime = double;        // engine clock, milliseconds
using ParameterValue = double;
using SampleValue = double;
using SampleRate = double;

} // namespace Loom
