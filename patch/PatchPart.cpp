/*
 * Gives patch parts their default runtime behaviour. Parameter events all go through
 * setParameterValue, and parameter announcements go to the parent at this part's offset. Timed
 * events first enter the clock so that handlers see the event's time and frame. beginBlock and
 * endBlock bracket each block: beginBlock sets the block size and offset, and endBlock advances
 * the counter. Number boxes report through the engine at the clock's current time.
 */
#include "PatchPart.h"

#include <algorithm>

namespace Loom
{

ParameterValue PatchPart::convertFromNormalizedParameterValue (ParameterIndex, ParameterValue normalizedValue) const
{
    // For example, a normalized 1.3 becomes 1.0 and -0.2 becomes 0.0; nothing else is scaled.
    return std::clamp (normalizedValue, 0.0, 1.0);
}

void PatchPart::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool)
{
    clock.prepare (sampleRate, maxBlockSize);
}

const char* PatchPart::resolveTag (MessageTag tag) const
{
    const auto* text = findTagName (getTagTable(), tag);
    // Returns "" rather than null, so callers can print the result directly.
    return text != nullptr ? text : "";
}

void PatchPart::sendParameter (ParameterIndex index, bool ignoreValue)
{
    // Without a parent the announcement is dropped.
    if (parent != nullptr)
        parent->sendParameter (index + parameterOffset, ignoreValue);
}

void PatchPart::processParameterEvent (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    setParameterValue (index, value, time);
}

void PatchPart::processParameterBangEvent (ParameterIndex index, MillisecondTime time)
{
    // A bang sets the current value again, so its effects run again at the event's time.
    setParameterValue (index, getParameterValue (index), time);
}

void PatchPart::processNormalizedParameterEvent (ParameterIndex index, ParameterValue normalizedValue, MillisecondTime time)
{
    setParameterValueNormalized (index, normalizedValue, time);
}

void PatchPart::processOutletEvent (EngineLink* sender, Index index, ParameterValue value, MillisecondTime time)
{
    // The clock is entered first so the outlet handler sees the event's time and sample offset.
    enterClock (time);
    processOutletAtCurrentTime (sender, index, value);
}

void PatchPart::attachTo (PatcherInterface* parentPart) noexcept
{
    parent = parentPart;
    receivingTarget = parentPart;
    // The engine is taken from the parent at attach time; a null parent clears all three links.
    linkedEngine = parentPart != nullptr ? parentPart->getEngine() : nullptr;
}

void PatchPart::enterClock (MillisecondTime time) noexcept
{
    auto* engine = getEngine();
    // Without an engine the time is compared with itself, which gives offset 0.
    clock.enter (time, engine != nullptr ? engine->getCurrentTime() : time);
}

void PatchPart::beginBlock (Index frames) noexcept
{
    // The size is set before the clock is entered, so the offset clamps to this block rather than
    // the previous one.
    clock.blockSize = static_cast<std::int64_t> (frames);
    auto* engine = getEngine();
    // Without an engine the part stays at the time it already had.
    enterClock (engine != nullptr ? engine->getCurrentTime() : clock.currentTime);
}

double PatchPart::showInBox (NumberBox& box, ObjectId object, double value)
{
    const auto shown = box.show (value);
    sendNumber (PatchTags::valout, object, shown);
    return shown;
}

void PatchPart::announceBox (NumberBox& box, ObjectId object)
{
    box.format = 6;
    sendNumber (PatchTags::setup, object, 1.0);
}

void PatchPart::sendNumber (MessageTag tag, ObjectId object, double value)
{
    // Without an engine the number is dropped silently.
    if (auto* engine = getEngine())
        engine->sendNumMessage (tag, object, value, clock.currentTime);
}

} // namespace Loom
