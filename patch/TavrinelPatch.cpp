/*
 * Runs the top level of the patch. It owns the width, tone, overdrive and table-fill stages,
 * exposes one amount parameter at index 0 ahead of the children's, and chains the three audio
 * stages for each block. The amount fans out to gains and positions in all three audio stages
 * through numberobj_08_output_set. initialize builds the children, sizes the shared table "poke",
 * seeds three message boxes and schedules a start-up clock event. The start-up bang then writes
 * the table from tableFiller's steps and bangs the message boxes, which set the dials for tone
 * output gain, overdrive post gain and width ramp time.
 */
#include "TavrinelPatch.h"

#include "Subpatcher_39.h"
#include "Subpatcher_40.h"
#include "Subpatcher_41.h"
#include "Subpatcher_42.h"

#include <loom/PatcherStateInterface.h>

#include <algorithm>
#include <cmath>

namespace Loom
{

namespace
{
    constexpr TagName topTags[] = {
        { PatchTags::setup, "setup" },
        { PatchTags::valin, "valin" },
        { PatchTags::format, "format" },
        { PatchTags::valout, "valout" },
        { PatchTags::listout, "listout" },
        { PatchTags::listin, "listin" },
        { PatchTags::bangin, "bangin" },
        { PatchTags::bangout, "bangout" },
        { PatchTags::startupbang, "startupbang" },
        { PatchObjects::dial14, "dial_obj-14" },
        { PatchObjects::dial15, "dial_obj-15" },
        { PatchObjects::dial27, "dial_obj-27" },
        { PatchObjects::button33, "button_obj-33" },
        { PatchObjects::number7, "number_obj-7" },
        { PatchObjects::message11, "message_obj-11" },
        { PatchObjects::message16, "message_obj-16" },
        { PatchObjects::message30, "message_obj-30" },
        { PatchObjects::number17, "number_obj-17" },
        { PatchObjects::number19, "number_obj-19" },
        { PatchObjects::number24, "number_obj-24" },
        { PatchObjects::loadbang5, "loadbang_obj-5" },
    };

    constexpr const char* childNames[] = { "ms", "toneShaping", "Tavrinel_Pl_SoftClippingOverdrive", "fill-the-buffer" };

    constexpr double maxAmount = 100.0;

    // An empty list reads as 0.
    double firstElement (const listbase<double>& list) noexcept
    {
        return list.empty() ? 0.0 : list[0];
    }
}

TavrinelPatch::TavrinelPatch() = default;

// Releases the children in a fixed order: width, tone, overdrive, then the table filler.
TavrinelPatch::~TavrinelPatch()
{
    widthStage.reset();
    toneStage.reset();
    overdrive.reset();
    tableFiller.reset();
}

std::span<const TagName> TavrinelPatch::getTagTable() const
{
    return topTags;
}

std::array<PatchPart*, 4> TavrinelPatch::children() const noexcept
{
    return { widthStage.get(), toneStage.get(), overdrive.get(), tableFiller.get() };
}

//==============================================================================
// Parameters

PatchPart* TavrinelPatch::parameterOwner (ParameterIndex index, ParameterIndex& localIndex) const noexcept
{
    // Index 0 is the amount, owned here; later indices are walked through the children in order.
    // With child counts 2 and 3, index 4 leaves rest 3, passes the first child (rest 1) and lands
    // on the second with local index 1. An index past every child returns null and leaves
    // localIndex unchanged.
    if (index == 0)
        return nullptr;

    auto rest = index - 1;
    for (auto* child : children())
    {
        if (child == nullptr)
            continue;
        const auto count = child->getNumParameters();
        if (rest < count)
        {
            localIndex = rest;
            return child;
        }
        rest -= count;
    }
    return nullptr;
}

ParameterIndex TavrinelPatch::getNumParameters() const
{
    // Starts at 1 to count the amount.
    ParameterIndex count = 1;
    for (const auto* child : children())
        if (child != nullptr)
            count += child->getNumParameters();
    return count;
}

const char* TavrinelPatch::getParameterName (ParameterIndex index) const
{
    if (index == 0)
        return "tavrinel";
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    // An index with no owner is named "bogus".
    return owner != nullptr ? owner->getParameterName (local) : "bogus";
}

const char* TavrinelPatch::getParameterId (ParameterIndex index) const
{
    if (index == 0)
        return "tavrinel";
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    return owner != nullptr ? owner->getParameterId (local) : "bogus";
}

void TavrinelPatch::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    // A null info is ignored, and an index that no child owns leaves info untouched.
    if (info == nullptr)
        return;

    if (index != 0)
    {
        ParameterIndex local = 0;
        if (auto* owner = parameterOwner (index, local))
            owner->getParameterInfo (local, info);
        return;
    }

    // The amount: a linear range 0..100, starting at 0.
    info->type = 0;
    info->ioType = 2;
    info->min = 0.0;
    info->max = maxAmount;
    info->initialValue = 0.0;
    info->exponent = 1.0;
    info->steps = 0;
    info->debug = false;
    info->saveable = true;
    info->transmittable = true;
    info->initialized = true;
    info->visible = true;
    info->unit = "";
    info->displayName = "";
    info->signalIndex = -1;
}

ParameterValue TavrinelPatch::getParameterValue (ParameterIndex index)
{
    // An index with no owner reads 0.
    if (index == 0)
        return amount;
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    return owner != nullptr ? owner->getParameterValue (local) : 0.0;
}

void TavrinelPatch::setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time)
{
    enterClock (time);

    if (index == 0)
    {
        applyAmount (value);
        return;
    }

    ParameterIndex local = 0;
    if (auto* owner = parameterOwner (index, local))
        owner->setParameterValue (local, value, time);
}

ParameterValue TavrinelPatch::convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const
{
    // Out-of-range values are clamped first: 150 gives 1.0 and 25 gives 0.25.
    if (index == 0)
        return std::clamp (value, 0.0, maxAmount) / maxAmount;
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    return owner != nullptr ? owner->convertToNormalizedParameterValue (local, value) : value;
}

ParameterValue TavrinelPatch::convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const
{
    if (index == 0)
        return std::clamp (normalizedValue, 0.0, 1.0) * maxAmount;
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    // With no owner, the clamped normalized value is returned unscaled.
    return owner != nullptr ? owner->convertFromNormalizedParameterValue (local, normalizedValue)
                            : std::clamp (normalizedValue, 0.0, 1.0);
}

ParameterValue TavrinelPatch::constrainParameterValue (ParameterIndex index, ParameterValue value) const
{
    if (index == 0)
        return std::clamp (value, 0.0, maxAmount);
    ParameterIndex local = 0;
    auto* owner = parameterOwner (index, local);
    return owner != nullptr ? owner->constrainParameterValue (local, value) : value;
}

void TavrinelPatch::sendParameter (ParameterIndex index, bool ignoreValue)
{
    // With ignoreValue set, the engine receives 0 instead of the current value.
    if (auto* engine = getEngine())
        engine->notifyParameterValueChanged (index, ignoreValue ? 0.0 : getParameterValue (index), ignoreValue);
}

// A NaN amount is refused: it would reach every gain of every stage.
void TavrinelPatch::applyAmount (double value)
{
    // Only NaN is refused: std::clamp turns +infinity into 100 and -infinity into 0.
    if (std::isnan (value))
        return;

    amount = std::clamp (value, 0.0, maxAmount);
    // The engine hears every applied amount, but presetTouched fires only when the amount differs
    // from the last one that fired it, so repeating a value marks nothing.
    sendParameter (0, false);

    if (amount != lastTouchedAmount)
    {
        if (auto* engine = getEngine())
            engine->presetTouched();
        lastTouchedAmount = amount;
    }

    // The fan-out uses the value the amount box reports back, not amount itself.
    numberobj_08_output_set (showInBox (amountBox, PatchObjects::number24, amount));
}

//==============================================================================
// Life cycle

void TavrinelPatch::initialize()
{
    // Resets all top-level state and replaces any previous children before the table and boxes are
    // set up.
    poke = DataRef ("poke", "", "data");

    amount = 0.0;
    lastTouchedAmount = 0.0;
    amountBox = toneGainBox = writerValueBox = writerIndexBox = NumberBox {};
    dial14Position = dial15Position = dial27Position = 0.0;
    writerValue = writerIndex = writerChannel = writerOverdub = 0.0;
    parameterInitIndices.clear();
    parameterInitOrders.clear();

    widthStage.reset (new Subpatcher_39());
    toneStage.reset (new Subpatcher_40());
    overdrive.reset (new Subpatcher_41());
    tableFiller.reset (new Subpatcher_42());

    // Offset 1 skips the amount, and each child's parameters follow the previous child's in
    // children() order, so parameterOwner's walk matches these offsets.
    ParameterIndex offset = 1;
    for (auto* child : children())
    {
        child->attachTo (this);
        child->initialize();
        child->setParameterOffset (offset);
        offset += child->getNumParameters();
    }

    // Index 0 is the one processDataViewUpdate checks before rebuilding the table views.
    poke.index = 0;
    makeTableViews();

    announceBox (amountBox, PatchObjects::number24);
    // These seeded values are sent out now and read back later by the start-up bang: message16
    // sets dial 15, message30 sets dial 27 and message11 sets dial 14.
    setMessageBox (message16, PatchObjects::message16, 20.0);
    setMessageBox (message30, PatchObjects::message30, 101.0);
    setMessageBox (message11, PatchObjects::message11, 3.0);
    announceBox (toneGainBox, PatchObjects::number17);
    announceBox (writerValueBox, PatchObjects::number19);
    poke.clearRequested = true;
    announceBox (writerIndexBox, PatchObjects::number7);
    widthStage->announceBoxes();
    toneStage->announceBoxes();
    overdrive->announceBoxes();

    // The width stage's views are allocated before the table is sized below.
    widthStage->allocateViews();

    poke.type.sampleRate = clock.sampleRate;
    // The table holds tableFrames frames in one channel.
    tableView->requestSize (tableFrames, 1);
    tableView->allocateIfNeeded();
    writerView->allocateIfNeeded();

    auto* engine = getEngine();

    // The views made before the table had data see none until this update reaches them.
    if (poke.requestedSize != 0)
    {
        // The clear requested during box setup is carried out once here, and the request is
        // dropped.
        if (poke.clearRequested)
        {
            poke.zeroData();
            poke.clearRequested = false;
        }
        if (engine != nullptr)
            engine->sendDataRefUpdated (0);
    }

    // Without an engine the clock starts at 0 and nothing is scheduled; otherwise the start-up
    // event fires at the current time and processClockEvent runs the start-up bang.
    enterClock (engine != nullptr ? engine->getCurrentTime() : 0.0);
    toneStage->enterClock (clock.currentTime);
    if (engine != nullptr)
        engine->scheduleClockEvent (this, startupClockIndex, clock.currentTime + 0.0);

    // Only the amount is queued. After sorting by order, each queued index is banged, and
    // processParameterBangEvent re-applies its current value, so an amount of 0 runs the whole
    // fan-out once.
    parameterInitIndices.push (0);
    parameterInitOrders.push (0);
    listquicksort (parameterInitOrders, parameterInitIndices, 0, static_cast<std::int64_t> (parameterInitOrders.size()) - 1);
    if (engine != nullptr)
        for (const auto index : parameterInitIndices)
            engine->scheduleParameterBang (index, 0.0);
}

// Both views read the same table; writerView is the one writeTable writes through.
void TavrinelPatch::makeTableViews()
{
    tableView = new Float64Buffer (&poke);
    writerView = new Float64Buffer (&poke);
}

void TavrinelPatch::prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force)
{
    signals.ensure (maxBlockSize);

    // The table is fixed in frames: a new rate or block size leaves nothing to resize.
    if (clock.prepare (sampleRate, maxBlockSize) || force || ! tablePrepared)
        tablePrepared = true;

    // Children are prepared on every call, even when the table flag was already set.
    for (auto* child : children())
        if (child != nullptr)
            child->prepareToProcess (sampleRate, maxBlockSize, force);
}

void TavrinelPatch::process (const SampleValue* const* inputs, Index numInputs,
                             SampleValue* const* outputs, Index numOutputs, Index frames)
{
    beginBlock (frames);

    // More frames than were prepared for (or no preparation yet) would overrun every scratch
    // signal: such a block comes out silent instead.
    if (frames > signals.getLength() || widthStage == nullptr)
    {
        // Null output arrays and null channels are skipped; nothing is forwarded, so the children
        // see no block.
        for (Index channel = 0; outputs != nullptr && channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                std::fill_n (outputs[channel], frames, 0.0);
        return;
    }

    // Missing inputs read the zero signal and missing outputs write the spare one.
    const double* in[] = { inputOr (inputs, numInputs, 0, signals[zeroInput]),
                           inputOr (inputs, numInputs, 1, signals[zeroInput]) };
    double* out[] = { outputOr (outputs, numOutputs, 0, signals[spareOutput]),
                      outputOr (outputs, numOutputs, 1, signals[spareOutput]) };

    double* msOut[] = { signals[msLeft], signals[msRight] };
    // Each stage reads the previous stage's scratch output; only the overdrive writes the real
    // outputs.
    widthStage->process (in, 2, msOut, 2, frames);

    const double* toneIn[] = { signals[msLeft], signals[msRight] };
    double* toneOut[] = { signals[toneLeft], signals[toneRight] };
    toneStage->process (toneIn, 2, toneOut, 2, frames);

    const double* overdriveIn[] = { signals[toneLeft], signals[toneRight] };
    overdrive->process (overdriveIn, 2, out, 2, frames);

    // The table filler gets no channels; the call only advances its block clock.
    tableFiller->process (nullptr, 0, nullptr, 0, frames);
}

//==============================================================================
// Presets and tags

void TavrinelPatch::getPreset (PatcherStateInterface& preset)
{
    // The amount goes under "tavrinel"/"value", and each child under "__sps" and the name at its
    // position in children().
    preset.add ("__presetid", "loom");
    preset.getSubState ("tavrinel").add ("value", amount);

    const auto parts = children();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] != nullptr)
            parts[i]->getPreset (preset.getSubState ("__sps").getSubState (childNames[i]));
}

void TavrinelPatch::setPreset (MillisecondTime time, PatcherStateInterface& preset)
{
    enterClock (time);

    // Only the amount is read; a sub-state without it changes nothing.
    auto& values = preset.getSubState ("tavrinel");
    // The children's saved states are not restored here; applying the amount runs the full fan-out
    // at the preset's time.
    if (! values.isEmpty() && values.containsValue ("value"))
        applyAmount (values.getDouble ("value"));
}

const char* TavrinelPatch::resolveTag (MessageTag tag) const
{
    if (const auto* own = findTagName (topTags, tag))
        return own;

    for (const auto* child : children())
        if (child != nullptr)
            if (const auto* text = child->resolveTag (tag); hasText (text))
                return text;

    return "";
}

//==============================================================================
// Events and messages

void TavrinelPatch::processParameterBangEvent (ParameterIndex index, MillisecondTime time)
{
    // Re-applies the current value, so an init bang repeats the fan-out without changing the
    // amount.
    setParameterValue (index, getParameterValue (index), time);
}

void TavrinelPatch::processClockEvent (MillisecondTime time, ClockIndex clockIndex, bool, ParameterValue)
{
    enterClock (time);
    // Only the start-up clock index is acted on.
    if (clockIndex == startupClockIndex)
        runStartupBang();
}

void TavrinelPatch::processDataViewUpdate (DataRefIndex index, MillisecondTime time)
{
    enterClock (time);
    // A changed table gets fresh views here before the children hear of the update.
    if (index == 0)
        makeTableViews();

    for (auto* child : children())
        if (child != nullptr)
            child->processDataViewUpdate (index, time);
}

void TavrinelPatch::processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload)
{
    enterClock (time);

    if (tag == PatchTags::valin)
    {
        switch (objectId)
        {
            // Input to the amount box drives the fan-out but leaves the amount parameter
            // unchanged.
            case PatchObjects::number24: numberobj_08_output_set (showInBox (amountBox, objectId, payload)); break;
            case PatchObjects::number17: showInBox (toneGainBox, objectId, payload); break;
            // A writer value writes the table at the current writerIndex, while the index box only
            // stores the index.
            case PatchObjects::number19: numberobj_10_value_set (payload); break;
            case PatchObjects::number7:  writerIndex = showInBox (writerIndexBox, objectId, payload); break;
            case PatchObjects::dial14:   dial_03_value_set (payload); break;
            case PatchObjects::dial15:   dial_01_value_set (payload); break;
            case PatchObjects::dial27:   setDial27 (payload); break;
            default: break;
        }
    }
    else if (tag == PatchTags::format)
    {
        switch (objectId)
        {
            case PatchObjects::number7:  writerIndexBox.setFormat (payload); break;
            case PatchObjects::number17: toneGainBox.setFormat (payload); break;
            case PatchObjects::number19: writerValueBox.setFormat (payload); break;
            case PatchObjects::number24: amountBox.setFormat (payload); break;
            default: break;
        }
    }
    else if (tag == PatchTags::listin)
    {
        // A number sent to a message box replaces its contents with that single value and sends it
        // on; any other object yields null and is ignored here.
        if (auto* content = messageBoxContent (objectId))
            setMessageBox (*content, objectId, payload);
    }

    // Every message also reaches every child, whatever was handled here.
    for (auto* child : children())
        if (child != nullptr)
            child->processNumMessage (tag, objectId, time, payload);
}

void TavrinelPatch::processListMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, const listbase<double>& payload)
{
    enterClock (time);

    if (tag == PatchTags::listin)
    {
        if (auto* content = messageBoxContent (objectId))
            setMessageBox (*content, objectId, payload);
    }

    for (auto* child : children())
        if (child != nullptr)
            child->processListMessage (tag, objectId, time, payload);
}

void TavrinelPatch::processBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time)
{
    enterClock (time);

    // A listin bang fires that message box into its dial; the loadbang and the button both run the
    // start-up bang.
    if (tag == PatchTags::listin)
        bangMessageBox (objectId);
    else if ((tag == PatchTags::startupbang && objectId == PatchObjects::loadbang5)
             || (tag == PatchTags::bangin && objectId == PatchObjects::button33))
        runStartupBang();

    for (auto* child : children())
        if (child != nullptr)
            child->processBangMessage (tag, objectId, time);
}

//==============================================================================
// Control objects

void TavrinelPatch::numberobj_08_output_set (double amountShown)
{
    using namespace ControlMath;
    // With amount a = 50: mid gain from 1 dB, overdrive wet 40 (dry 60), width position 72, and
    // low and high gains from 1.5 dB. With a = 0 these are 0 dB, 0, 64 and 0 dB. Each child's
    // clock is entered before its setter runs.
    const auto now = clock.currentTime;

    toneStage->enterClock (now);
    toneStage->setMidGain (decibelsToGain (scaleLinear (amountShown, 0.0, 100.0, 0.0, 2.0)));

    overdrive->enterClock (now);
    overdrive->setWetInput (scaleLinear (amountShown, 0.0, 100.0, 0.0, 80.0));

    widthStage->enterClock (now);
    widthStage->numberobj_01_value_set (scaleLinear (amountShown, 0.0, 100.0, 64.0, 80.0));

    toneStage->enterClock (now);
    toneStage->setLowAndHighGains (decibelsToGain (scaleLinear (amountShown, 0.0, 100.0, 0.0, 3.0)));
}

void TavrinelPatch::runStartupBang()
{
    // The button's bang is sent out before the table fill runs.
    sendBang (PatchTags::bangout, PatchObjects::button33);
    button_01_output_bang();
}

void TavrinelPatch::button_01_output_bang()
{
    tableFiller->enterClock (clock.currentTime);
    // Each step sets writerIndex before the value, because writeTable reads the index at the
    // moment the value arrives; with a fill count of 513 the frames run from 0 to 512.
    for (Index i = 0; i < tableFiller->getFillCount(); ++i)
    {
        const auto step = tableFiller->fillStep (i);
        writerIndex = showInBox (writerIndexBox, PatchObjects::number7, step.frame);
        numberobj_10_value_set (step.value);
    }

    // The message boxes then fire in this order: tone output-gain dial, width ramp-time dial,
    // overdrive post-gain dial.
    bangMessageBox (PatchObjects::message11);
    bangMessageBox (PatchObjects::message30);
    bangMessageBox (PatchObjects::message16);
}

void TavrinelPatch::dial_03_value_set (double position)
{
    using namespace ControlMath;
    dial14Position = position;
    const auto output = dialOutput (position);
    sendNumber (PatchTags::valout, PatchObjects::dial14, position);

    // The dial's output range 0..3 maps to 0..0.3 dB, so an output of 1.5 gives 0.15 dB. The
    // resulting gain is shown in the top box and in the tone stage's box, and set as the tone
    // stage's output gain.
    const auto gain = decibelsToGain (scaleLinear (output, 0.0, 3.0, 0.0, 0.3));
    showInBox (toneGainBox, PatchObjects::number17, gain);

    toneStage->enterClock (clock.currentTime);
    toneStage->showOutputGain (gain);
    toneStage->setOutputGain (gain);
}

void TavrinelPatch::dial_01_value_set (double position)
{
    dial15Position = position;
    const auto output = ControlMath::dialOutput (position);
    sendNumber (PatchTags::valout, PatchObjects::dial15, position);

    overdrive->enterClock (clock.currentTime);
    // The dial's output becomes the overdrive's post-gain control n, which also drives its
    // exponent box.
    overdrive->setPostGainControl (output);
}

void TavrinelPatch::setDial27 (double position)
{
    dial27Position = position;
    sendNumber (PatchTags::valout, PatchObjects::dial27, position);
    // The dial's output becomes the width stage's ramp time in milliseconds.
    patcher_02_in4_number_set (ControlMath::dialOutput (position));
}

void TavrinelPatch::patcher_02_in4_number_set (double rampTime)
{
    widthStage->enterClock (clock.currentTime);
    widthStage->setRampTimeBox (rampTime);
}

void TavrinelPatch::numberobj_10_value_set (double value)
{
    writerValue = showInBox (writerValueBox, PatchObjects::number19, value);
    writeTable();
}

void TavrinelPatch::writeTable()
{
    auto* view = writerView.get();
    // The !(x >= 0) form also rejects a NaN index.
    if (view == nullptr || ! (writerIndex >= 0.0) || view->getSize() == 0)
        return;

    // The channel is truncated here, and the cast below truncates writerIndex, so an index of 3.7
    // writes frame 3.
    const auto channel = std::trunc (writerChannel);
    if (! (channel >= 0.0) || ! (writerIndex < static_cast<double> (view->getSize()))
        || ! (channel < static_cast<double> (view->getChannels())))
        return;

    const auto frame = static_cast<Index> (writerIndex);
    const auto channelIndex = static_cast<Index> (channel);
    auto value = writerValue;

    if (writerOverdub != 0.0)
    {
        const auto current = view->getData() != nullptr ? view->sample (frame, channelIndex) : 0.0;
        // Overdub blends toward the stored sample: overdub 0.25 with a new value of 1 and a stored
        // 0.2 gives 0.75 + 0.05 = 0.8.
        value = value * (1.0 - writerOverdub) + current * writerOverdub;
    }

    if (view->getData() != nullptr)
        view->sample (frame, channelIndex) = value;

    // The view is marked touched even when it has no data to write.
    view->setTouched (true);
}

void TavrinelPatch::setMessageBox (listbase<double>& content, ObjectId object, double value)
{
    // Refilled in place: the box keeps its storage.
    content.clear();
    content.push (value);
    if (auto* engine = getEngine())
        engine->sendListMessage (PatchTags::listout, object, content, clock.currentTime);
}

void TavrinelPatch::setMessageBox (listbase<double>& content, ObjectId object, const listbase<double>& values)
{
    // The whole list replaces the contents, then goes out as in the single-value form.
    content = values;
    if (auto* engine = getEngine())
        engine->sendListMessage (PatchTags::listout, object, content, clock.currentTime);
}

listbase<double>* TavrinelPatch::messageBoxContent (ObjectId object) noexcept
{
    switch (object)
    {
        case PatchObjects::message11: return &message11;
        case PatchObjects::message16: return &message16;
        case PatchObjects::message30: return &message30;
        default: return nullptr;
    }
}

void TavrinelPatch::bangMessageBox (ObjectId object)
{
    using ControlMath::dialPositionFromInput;

    switch (object)
    {
        // Each message box sets its own dial from its first element (0 when the list is empty),
        // converted back to a dial position.
        case PatchObjects::message11: dial_03_value_set (dialPositionFromInput (firstElement (message11))); break;
        case PatchObjects::message16: dial_01_value_set (dialPositionFromInput (firstElement (message16))); break;
        case PatchObjects::message30: setDial27 (dialPositionFromInput (firstElement (message30))); break;
        default: break;
    }
}

void TavrinelPatch::sendBang (MessageTag tag, ObjectId object)
{
    // Without an engine, the bang is dropped.
    if (auto* engine = getEngine())
        engine->sendBangMessage (tag, object, clock.currentTime);
}

} // namespace Loom
