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
#include <vector>

namespace
{
const juce::Identifier stateType { "TavrinelState" };
const juce::Identifier storeType { "TavrinelV2" };
const juce::Identifier storeEntryType { "PARAM" };
const juce::Identifier paramsType { "Params" };
const juce::Identifier presetType { "TavrinelPreset" };
const juce::Identifier versionId { "version" };
const juce::Identifier abSlotId { "abSlot" };
const juce::Identifier roleId { "role" };
const juce::Identifier presetNameId { "presetName" };
const juce::Identifier storeIdId { "id" };
const juce::Identifier storeValueId { "value" };
const char* const otherRole = "other";
const char* const presetRole = "preset";
const char* const defaultPresetName = "Default";
// Values closer than this are the same setting (the finest step of any parameter is 0.01).
constexpr double sameValueTolerance = 1.0e-4;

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

// The children of a saved state marked with a role, without the mark; the last one of a role wins.
juce::ValueTree childWithRole (const juce::ValueTree& tree, const char* role)
{
    juce::ValueTree found;

    for (const auto& child : tree)
    {
        const auto& mark = child[roleId];

        if (mark.isString() && mark.toString() == role)
        {
            found = child.createCopy();
            found.removeProperty (roleId, nullptr);
        }
    }

    return found;
}

juce::ValueTree withRole (const juce::ValueTree& params, const char* role)
{
    auto copy = params.createCopy();
    copy.setProperty (roleId, role, nullptr);
    return copy;
}

// True when some value named in both snapshots differs.
bool differs (const juce::ValueTree& now, const juce::ValueTree& baseline)
{
    for (int i = 0; i < baseline.getNumProperties(); ++i)
    {
        const auto name = baseline.getPropertyName (i);

        if (const auto* value = now.getPropertyPointer (name))
            if (std::abs (static_cast<double> (*value) - static_cast<double> (baseline[name])) > sameValueTolerance)
                return true;
    }

    return false;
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
    // Copies of what the message thread may change meanwhile, taken under the lock; the parameters are read
    // from the parameters themselves, so the store's tree is never touched off the message thread.
    std::optional<juce::String> name;
    juce::ValueTree other, baseline;
    juce::String baselineName;
    {
        const juce::ScopedLock lock (stateLock);
        name = presetName;
        other = otherSlotParams.createCopy();
        baseline = presetBaseline.createCopy();
        baselineName = presetBaselineName;
    }

    juce::ValueTree tree (stateType);
    tree.setProperty (versionId, currentVersion, nullptr);
    tree.setProperty (abSlotId, currentSlot.load(), nullptr);
    tree.appendChild (storeCopy (name), nullptr);

    if (other.isValid())
        tree.appendChild (withRole (other, otherRole), nullptr);

    // Older readers take only the store's child and the other slot, so they pass over this one.
    if (baseline.isValid() && baselineName == name.value_or (defaultPresetName))
        tree.appendChild (withRole (baseline, presetRole), nullptr);

    juce::MemoryOutputStream out (destData, false); // trims the block to what was written when it goes
    out.write (magic, sizeof (magic));
    tree.writeToStream (out);
}

juce::ValueTree TavrinelProcessor::storeCopy (const std::optional<juce::String>& name) const
{
    // The store's own layout: its entries in the order of their identifiers, each with the real value.
    std::vector<juce::RangedAudioParameter*> params;
    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            params.push_back (param);
    std::sort (params.begin(), params.end(),
               [] (auto* a, auto* b) { return a->getParameterID().compare (b->getParameterID()) < 0; });

    juce::ValueTree store (storeType);

    if (name.has_value())
        store.setProperty (presetNameId, *name, nullptr);

    for (auto* param : params)
    {
        juce::ValueTree entry (storeEntryType);
        entry.setProperty (storeIdId, param->getParameterID(), nullptr);
        entry.setProperty (storeValueId, (double) param->convertFrom0to1 (param->getValue()), nullptr);
        store.appendChild (entry, nullptr);
    }

    return store;
}

void TavrinelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Some hosts hand over an empty state; nothing that short or that large is one of ours.
    if (data == nullptr || sizeInBytes < (int) sizeof (magic) || sizeInBytes > StateText::maxBytes)
        return;

    const auto* bytes = static_cast<const char*> (data);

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
    auto stored = tree.getChildWithName (storeType);
    if (stored.isValid())
        stored = withFiniteValues (stored);
    const auto other = childWithRole (tree, otherRole);

    {
        const juce::ScopedLock lock (stateLock);

        if (stored.isValid())
        {
            presetName.reset();
            if (stored.hasProperty (presetNameId))
                presetName = stored[presetNameId].toString();

            presetBaseline = childWithRole (tree, presetRole);
            presetBaselineName = presetName.value_or (defaultPresetName);
        }

        currentSlot = intIn (tree[abSlotId]);

        if (other.isValid())
            otherSlotParams = other;
    }

    if (stored.isValid())
    {
        applyStoreValues (stored);
        historyEndsHere();
    }

    return true;
}

void TavrinelProcessor::historyEndsHere()
{
    // Only after the restored values are set: the history's clearing must come after the values it must not
    // hold. An undo step from before a restore would bring back what the restore replaced (a slot switch
    // would undo into the slots the host's state just took away).
    {
        const juce::ScopedLock lock (stateLock);
        historyOutdated = true;
    }
    storeChanged();
}

void TavrinelProcessor::applyStoreValues (const juce::ValueTree& stored)
{
    // As the store itself would follow the tree: every child naming a parameter, in order, its value or the
    // default when it has none. Only changed values reach the host.
    for (const auto& entry : stored)
    {
        auto* param = apvts.getParameter (entry[storeIdId].toString());

        if (param == nullptr)
            continue;

        const float value = entry.hasProperty (storeValueId) ? static_cast<float> (entry[storeValueId])
                                                             : param->convertFrom0to1 (param->getDefaultValue());
        const float normalised = param->convertTo0to1 (value);

        if (param->getValue() != normalised)
            param->setValueNotifyingHost (normalised);
    }
}

void TavrinelProcessor::storeChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        syncStoreTree();
        return;
    }

    storeSyncPending = true;
    triggerAsyncUpdate();
}

void TavrinelProcessor::syncStoreTree()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    bool restored = false;
    std::optional<juce::String> name;
    {
        const juce::ScopedLock lock (stateLock);
        restored = std::exchange (historyOutdated, false);
        name = presetName;
    }

    if (name.has_value())
        apvts.state.setProperty (presetNameId, *name, nullptr);
    else
        apvts.state.removeProperty (presetNameId, nullptr);

    // The parameters already hold the restored values, and the store's tree follows its parameters. Putting a
    // tree in place here would set them again from it, over whatever changed them since. The restored values go
    // into the tree first, so that the new history does not start with them.
    if (restored)
    {
        apvts.copyState();
        undoManager.clearUndoHistory();
    }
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
    auto other = snapshotParams();

    // Without current values the other slot's values stand as the current ones.
    if (! applySlotXml (slotB ? blob->slotB.get() : blob->slotA.get()))
        other = juce::ValueTree();

    {
        const juce::ScopedLock lock (stateLock);
        otherSlotParams = other;
        presetBaseline = juce::ValueTree(); // the older form keeps no preset to compare with
    }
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

    historyEndsHere();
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
    {
        const juce::ScopedLock lock (stateLock);
        presetName = name;
    }
    storeChanged();
}

juce::String TavrinelProcessor::getPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return presetName.value_or (defaultPresetName);
}

SlotChange::Slots TavrinelProcessor::slotsNow()
{
    const juce::ScopedLock lock (stateLock);
    return { currentSlot, otherSlotParams };
}

void TavrinelProcessor::switchSlot (bool toB)
{
    const auto before = slotsNow();
    if (toB == (before.shown == 1))
        return;

    // The slots change in the undo step that the values set next join, so the step carries the whole switch.
    undoManager.perform (new SlotChange (currentSlot, otherSlotParams, stateLock, before, { toB ? 1 : 0, snapshotParams() }));

    // Outside the lock: each value reaches the host and the listeners.
    if (before.other.isValid())
        applyParams (before.other);
}

void TavrinelProcessor::copyToOtherSlot()
{
    const auto before = slotsNow();

    // A copy that changes nothing leaves no step to undo.
    auto shown = snapshotParams();
    if (! shown.isEquivalentTo (before.other))
        undoManager.perform (new SlotChange (currentSlot, otherSlotParams, stateLock, before, { before.shown, shown }));
}

void TavrinelProcessor::rememberPresetBaseline (const juce::String& name)
{
    // What a preset leaves to the user's settings (a preset carries these only when they are locked) is no
    // change of the preset.
    auto baseline = snapshotParams();
    for (auto* id : { ParameterIds::oversampling, ParameterIds::autoGainComp })
        if (! presetMayCarry (id))
            baseline.removeProperty (id, nullptr);

    const juce::ScopedLock lock (stateLock);
    presetBaseline = baseline;
    presetBaselineName = name;
}

bool TavrinelProcessor::isPresetModified() const
{
    juce::ValueTree baseline;
    juce::String name;
    {
        const juce::ScopedLock lock (stateLock);
        if (! presetBaseline.isValid() || presetBaselineName != presetName.value_or (defaultPresetName))
            return false;
        baseline = presetBaseline.createCopy();
        name = presetBaselineName;
    }

    return name != defaultPresetName && differs (snapshotParams(), baseline);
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

    bool applied = false;

    if (const auto plain = kesh::parseXmlText (text, presetXmlBounds))
        applied = applyPlainPreset (*plain);
    else if (const auto sealed = sealedForm.open (text))
        applied = applySealedPreset (*sealed);

    if (applied)
    {
        setPresetName (file.getFileNameWithoutExtension());
        rememberPresetBaseline (file.getFileNameWithoutExtension());
    }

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

namespace
{
// Unicode's white space, not only ASCII's: an input method types U+3000 for a space.
juce::String withoutWhiteSpaceAtEnds (const juce::String& text)
{
    static const juce::juce_wchar spaces[] = { 0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,   0x1680, 0x2000,
                                               0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a,
                                               0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0 };
    static const juce::String white { juce::CharPointer_UTF32 (spaces) };
    return text.trimCharactersAtStart (white).trimCharactersAtEnd (white);
}

// The typed name without our extension, if it was typed, and without white space at either end: a space typed
// by mistake must not make a look-alike of another preset.
juce::String typedPresetName (const juce::File& chosen)
{
    const auto name = withoutWhiteSpaceAtEnds (chosen.getFileName());
    for (auto* extension : { ".keshpr", ".keshp" })
        if (name.endsWithIgnoreCase (extension))
            return withoutWhiteSpaceAtEnds (name.dropLastCharacters ((int) std::strlen (extension)));
    return name;
}
} // namespace

juce::File TavrinelProcessor::presetFileFor (const juce::File& chosen)
{
    return chosen.getParentDirectory().getChildFile (typedPresetName (chosen) + presetExtension);
}

bool TavrinelProcessor::namesAPreset (const juce::File& chosen)
{
    return chosen.getFullPathName().isNotEmpty() && typedPresetName (chosen).isNotEmpty();
}

bool TavrinelProcessor::savePreset (const juce::File& chosen)
{
    if (! namesAPreset (chosen))
        return false;

    const auto target = presetFileFor (chosen);

    // A preset that is a link is written through it, so the link stays; a link that leads nowhere, and a preset
    // its owner made read-only, are left as they are.
    const auto written = kesh::files::writeTarget (target);
    if (written == juce::File() || kesh::files::isReadOnlyByOwner (written))
        return false;

    juce::ValueTree preset (presetType);
    preset.setProperty (versionId, currentVersion, nullptr);
    preset.appendChild (snapshotParams(), nullptr);

    const auto xml = preset.createXml();

    if (xml == nullptr || ! kesh::files::writeText (written, xml->toString()))
        return false;

    setPresetName (target.getFileNameWithoutExtension());
    presetPosition = target;
    presetPositionName = getPresetName();
    rememberPresetBaseline (target.getFileNameWithoutExtension());
    return true;
}
