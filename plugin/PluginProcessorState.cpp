// The processor's state blob, parameter snapshot, A/B slots and preset files.

#include "plugin/PluginProcessor.h"

#include "kesh/Files.h"
#include "kesh/XmlText.h"
#include "plugin/LegacyStateBlob.h"
#include "plugin/ParameterIds.h"
#include "plugin/SealedPreset.h"
#include "plugin/StateStreamChecker.h"
#include "plugin/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
const juce::Identifier stateType { "TavrinelState" };
const juce::Identifier paramsType { "Params" };
const juce::Identifier presetType { "TavrinelPreset" };
const juce::Identifier versionId { "version" };
const juce::Identifier abSlotId { "abSlot" };
const juce::Identifier roleId { "role" };
const juce::Identifier presetNameId { "presetName" };
const juce::Identifier storeIdId { "id" };
const juce::Identifier storeValueId { "value" };

constexpr char magic[4] = { 'T', 'A', 'V', '2' };
constexpr int currentVersion = 2;

// Our presets are a few kilobytes, like our state blobs; anything far larger is not ours and is not parsed.
constexpr juce::int64 maxPresetBytes = 1 << 20;

const char* const presetFolderName = "Tavrinel Presets";
const char* const presetWildcard = "*.keshpr;*.keshp";
const char* const presetExtension = ".keshpr";
const char* const testDataVariable = "KESH_TEST_DATA_DIR";

// A stored value in the parameter's own units, read as a number the way JUCE reads one (text by its leading
// number, kinds that hold none as 0), clamped to the parameter's range as JUCE's conversion clamps it. NaN and
// infinities are refused: they would reach the chain.
std::optional<float> usableValue (const juce::RangedAudioParameter& param, double value)
{
    if (! std::isfinite (value))
        return std::nullopt;

    const auto& range = param.getNormalisableRange();
    return (float) std::clamp (value, (double) range.start, (double) range.end);
}

// An int read from a property without overflowing on hostile numbers; 0 when there is none.
int intIn (const juce::var& v)
{
    const auto number = static_cast<double> (v);

    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<int>::max())
        return 0;

    return (int) number;
}

void setNotifyingHost (juce::RangedAudioParameter& param, float value)
{
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

int oversamplingIndexForLabel (const juce::String& label)
{
    if (label == "OFF") return 0;
    if (label == "2X") return 1;
    if (label == "4X") return 2;
    if (label == "8X") return 3;
    return 4;
}
} // namespace

//==============================================================================
// State blob

void TavrinelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    juce::ValueTree tree (stateType);
    tree.setProperty (versionId, currentVersion, nullptr);
    tree.setProperty (abSlotId, currentSlot.load(), nullptr);
    tree.appendChild (apvts.copyState(), nullptr); // copyState flushes and copies under the store's lock

    if (otherSlotParams.isValid())
    {
        auto other = otherSlotParams.createCopy();
        other.setProperty (roleId, "other", nullptr);
        tree.appendChild (other, nullptr);
    }

    juce::MemoryOutputStream out (destData, false); // trims the block to what was written when it goes
    out.write (magic, sizeof (magic));
    tree.writeToStream (out);
}

void TavrinelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Some hosts hand over an empty state; nothing that short or that large is one of ours.
    if (data == nullptr || sizeInBytes < (int) sizeof (magic) || sizeInBytes > StateText::maxBytes)
        return;

    const auto* bytes = static_cast<const char*> (data);
    const juce::ScopedLock lock (stateLock);

    if (std::memcmp (bytes, magic, sizeof (magic)) == 0)
        restoreCurrentForm (bytes + sizeof (magic), (std::size_t) sizeInBytes - sizeof (magic));
    else
        restoreV1 (data, sizeInBytes);
}

bool TavrinelProcessor::restoreCurrentForm (const char* data, std::size_t size)
{
    if (! StateStreamChecker::check (data, size))
        return false;

    const auto tree = juce::ValueTree::readFromData (data, size);

    if (! tree.isValid())
        return false;

    // Whatever the root's type, its store child, slot and other slot are taken.
    if (auto stored = tree.getChildWithName (apvts.state.getType()); stored.isValid())
        apvts.replaceState (withFiniteValues (stored)); // takes the store's lock and clears the undo history

    currentSlot = intIn (tree[abSlotId]);

    for (const auto& child : tree)
    {
        const auto& role = child[roleId];

        if (role.isString() && role.toString() == "other")
        {
            auto other = child.createCopy();
            other.removeProperty (roleId, nullptr);
            otherSlotParams = other;
        }
    }

    return true;
}

juce::ValueTree TavrinelProcessor::withFiniteValues (const juce::ValueTree& stored) const
{
    // The store reads every child whose id names a parameter, whatever the child's type, through its own
    // conversion: a child without a value resets the parameter to its default and other values are
    // clamped to the range. A value that conversion would pass on as NaN or infinity keeps the parameter's
    // current value instead, and one outside the range is stored clamped.
    auto checked = stored.createCopy();

    for (auto entry : checked)
    {
        auto* param = apvts.getParameter (entry[storeIdId].toString());

        if (param == nullptr || ! entry.hasProperty (storeValueId))
            continue;

        const auto number = static_cast<double> (entry[storeValueId]);
        const auto& range = param->getNormalisableRange();

        if (const auto value = usableValue (*param, number); ! value.has_value())
            entry.setProperty (storeValueId, apvts.getRawParameterValue (param->getParameterID())->load(), nullptr);
        else if (number < range.start || number > range.end)
            entry.setProperty (storeValueId, *value, nullptr);
    }

    return checked;
}

bool TavrinelProcessor::restoreV1 (const void* data, int sizeInBytes)
{
    const auto blob = LegacyStateBlob::parse (data, (std::size_t) sizeInBytes);

    if (! blob.has_value())
        return false;

    const bool slotB = blob->slotBCurrent;
    applySlotXml (slotB ? blob->slotA.get() : blob->slotB.get());
    otherSlotParams = snapshotParams();

    // Without current values the other slot's values stand as the current ones.
    if (! applySlotXml (slotB ? blob->slotB.get() : blob->slotA.get()))
        otherSlotParams = juce::ValueTree();

    currentSlot = slotB ? 1 : 0;

    if (auto* bypass = apvts.getParameter (ParameterIds::bypass))
        setNotifyingHost (*bypass, blob->bypass ? 1.0f : 0.0f);

    if (const auto& name = slotB ? blob->presetNameB : blob->presetNameA; name.isNotEmpty())
        setPresetName (name);

    int oversampling = 1;

    if (blob->menu != nullptr)
        for (auto* item : blob->menu->getChildIterator())
            if (item->getBoolAttribute ("tickk"))
                oversampling = oversamplingIndexForLabel (item->getStringAttribute ("namee"));

    if (auto* param = apvts.getParameter (ParameterIds::oversampling))
        setNotifyingHost (*param, (float) oversampling);

    return true;
}

bool TavrinelProcessor::applySlotXml (const juce::XmlElement* slot)
{
    if (slot == nullptr)
        return false;

    for (auto* entry : slot->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        if (auto* param = apvts.getParameter (entry->getStringAttribute ("id")))
            if (const auto value = usableValue (*param, entry->getDoubleAttribute ("value")))
                setNotifyingHost (*param, *value);
    }

    return true;
}

//==============================================================================
// Snapshot, A/B slots and preset name

juce::ValueTree TavrinelProcessor::snapshotParams() const
{
    juce::ValueTree params (paramsType);

    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (param->getParameterID() != ParameterIds::bypass)
                params.setProperty (param->getParameterID(), (double) param->convertFrom0to1 (param->getValue()), nullptr);

    return params;
}

void TavrinelProcessor::applyParams (const juce::ValueTree& params)
{
    for (int i = 0; i < params.getNumProperties(); ++i)
    {
        const auto name = params.getPropertyName (i);
        auto* param = apvts.getParameter (name.toString());

        if (param == nullptr)
            continue;

        const auto value = usableValue (*param, static_cast<double> (params[name]));

        if (! value.has_value())
            continue;

        param->beginChangeGesture();
        setNotifyingHost (*param, *value);
        param->endChangeGesture();
    }
}

void TavrinelProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        apvts.state.setProperty (presetNameId, name, nullptr);
        return;
    }

    // The store's timer writes parameter values into this tree on the message thread under the store's own
    // lock; a host restoring state on its thread changes the tree only by replacing it under that lock.
    auto copy = apvts.copyState();
    copy.setProperty (presetNameId, name, nullptr);
    apvts.replaceState (copy);
}

juce::String TavrinelProcessor::getPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    if (const auto* name = apvts.state.getPropertyPointer (presetNameId))
        return name->toString();

    return "Default";
}

void TavrinelProcessor::switchSlot (bool toB)
{
    const juce::ScopedLock lock (stateLock);
    if (toB == (currentSlot == 1))
        return;

    auto shown = snapshotParams();

    if (otherSlotParams.isValid())
        applyParams (otherSlotParams);

    otherSlotParams = shown;
    currentSlot = toB ? 1 : 0;
}

void TavrinelProcessor::copyToOtherSlot()
{
    const juce::ScopedLock lock (stateLock);
    otherSlotParams = snapshotParams();
}

//==============================================================================
// Preset files

juce::File TavrinelProcessor::getPresetFolder() const
{
    auto root = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // A relative name is taken from the working folder, as a shell would take it.
    if (const auto testRoot = juce::SystemStats::getEnvironmentVariable (testDataVariable, {}); testRoot.isNotEmpty())
        root = juce::File::getCurrentWorkingDirectory().getChildFile (testRoot);

    const auto folder = root.getChildFile (presetFolderName);
    folder.createDirectory(); // creates the test folder too when it is missing
    return folder;
}

juce::Array<juce::File> TavrinelProcessor::listPresets() const
{
    auto files = getPresetFolder().findChildFiles (juce::File::findFiles, false, presetWildcard);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

bool TavrinelProcessor::loadPreset (const juce::File& file)
{
    const SealedPreset sealedForm; // the build's key, wiped when this returns
    return loadPreset (file, sealedForm);
}

bool TavrinelProcessor::loadPreset (const juce::File& file, const SealedPreset& sealedForm)
{
    const bool applied = readPreset (file, sealedForm);
    // A failed file still counts as the position, so stepping passes it instead of retrying it.
    presetPosition = file;
    presetPositionName = getPresetName();
    return applied;
}

int TavrinelProcessor::currentPresetIndex (const juce::Array<juce::File>& files) const
{
    const auto name = getPresetName();

    if (name == presetPositionName)
        if (const int at = files.indexOf (presetPosition); at >= 0)
            return at;

    for (int i = files.size(); --i >= 0;)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            return i;

    return -1;
}

bool TavrinelProcessor::readPreset (const juce::File& file, const SealedPreset& sealedForm)
{
    // Read with a size cap and parse only what we read: a parser given the file itself would follow
    // references to other files.
    juce::String text;

    if (! kesh::files::readText (file, text, maxPresetBytes))
        return false;

    const juce::ScopedLock lock (stateLock);
    bool applied = false;

    if (const auto plain = kesh::parseXmlText (text, presetXmlBounds))
        applied = applyPlainPreset (*plain);
    else if (const auto sealed = sealedForm.open (text))
        applied = applySealedPreset (*sealed);

    if (applied)
        setPresetName (file.getFileNameWithoutExtension());

    return applied;
}

bool TavrinelProcessor::presetMayCarry (const juce::String& parameterId) const
{
    if (parameterId == ParameterIds::oversampling || parameterId == ParameterIds::autoGainComp)
        return isParamLocked != nullptr && isParamLocked (parameterId);

    return true;
}

bool TavrinelProcessor::applyPlainPreset (const juce::XmlElement& root)
{
    // Read as a value tree would see the document (exact names, text nodes ignored), without
    // converting the whole of an untrusted document.
    if (root.getTagName() != presetType.toString())
        return false;

    const juce::XmlElement* stored = nullptr;

    for (auto* child : root.getChildIterator())
    {
        if (child->getTagName() == paramsType.toString())
        {
            stored = child;
            break;
        }
    }

    if (stored == nullptr)
        return true;

    // One pass over the attributes (reading them by index walks the list each time), keeping those that
    // name a parameter: nothing else would be applied. A "base64:" name comes out as binary data, no number.
    juce::NamedValueSet attributes;
    attributes.setFromXmlAttributes (*stored);
    juce::ValueTree params (paramsType);

    for (const auto& attribute : attributes)
        if (! attribute.value.isBinaryData() && apvts.getParameter (attribute.name.toString()) != nullptr)
            params.setProperty (attribute.name, attribute.value, nullptr);

    for (auto* id : { ParameterIds::oversampling, ParameterIds::autoGainComp })
        if (! presetMayCarry (id))
            params.removeProperty (id, nullptr);

    applyParams (params);
    return true;
}

bool TavrinelProcessor::applySealedPreset (const juce::XmlElement& root)
{
    if (! root.getTagName().equalsIgnoreCase ("PRESET"))
        return false;

    juce::ValueTree params (paramsType);

    for (auto* entry : root.getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const auto id = entry->getStringAttribute ("id");

        if (id.isEmpty() || id == ParameterIds::bypass || apvts.getParameter (id) == nullptr || ! presetMayCarry (id))
            continue;

        params.setProperty (id, entry->getDoubleAttribute ("value"), nullptr);
    }

    if (root.hasAttribute ("Compensation"))
        params.setProperty (ParameterIds::link, root.getStringAttribute ("Compensation") == "True" ? 1.0 : 0.0, nullptr);

    applyParams (params);
    return true;
}

bool TavrinelProcessor::savePreset (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return false;

    const auto target = chosen.withFileExtension (presetExtension);

    juce::ValueTree preset (presetType);
    preset.setProperty (versionId, currentVersion, nullptr);
    preset.appendChild (snapshotParams(), nullptr);

    const auto xml = preset.createXml();

    if (xml == nullptr || ! kesh::files::writeText (target, xml->toString()))
        return false;

    setPresetName (target.getFileNameWithoutExtension());
    presetPosition = target;
    presetPositionName = getPresetName();
    return true;
}
