/*
 * Implements the state tree node over an unordered map from String key to ValueHolder. Every add
 * goes through insert, which keeps an existing entry. Non-const getters and sub-state lookups go
 * through lookUp, which creates an empty entry for an absent key, and typed getters then check the
 * kind. Sub-state arrays are inner hash containers keyed by index whose slots hold shared
 * ValueHolders turned into sub-states on first use, while the const lookups search without
 * inserting and throw std::out_of_range.
 */
#include "PatcherState.h"

#include "BadVariantAccess.h"

#include <stdexcept>
#include <utility>

namespace Loom
{

namespace
{
// Gives const lookups the same exception type and message that unordered_map::at uses for a
// missing key.
[[noreturn]] void throwKeyNotFound()
{
    throw std::out_of_range ("unordered_map::at: key not found");
}

std::shared_ptr<SubStateArray> makeSubStateArray()
{
    auto array = std::make_shared<SubStateArray>();
    array->max_load_factor (1.0f);
    return array;
}

// A holder already holding a sub-state yields that same node, so repeated calls with one key reach
// one node; a holder of any other kind goes to allocateSubState.
PatcherState& subStateOf (ValueHolder& holder)
{
    if (holder.getKind() != ValueHolder::subState)
        return holder.allocateSubState();
    return *std::get<ValueHolder::subState> (holder);
}
} // namespace

PatcherState::PatcherState()
{
    map.max_load_factor (1.0f);
}

PatcherState::~PatcherState() = default;

void PatcherState::insert (const char* key, ValueHolder&& value)
{
    // try_emplace leaves the value alone when the key exists; it is destroyed with the caller's holder.
    map.try_emplace (String (key), std::move (value));
}

// operator[] inserts a default holder for an absent key, so this never fails but can grow the map.
ValueHolder& PatcherState::lookUp (const char* key)
{
    return map[String (key)];
}

// Returns a reference into the map entry; a wrong or empty kind throws from checkedGet, after
// lookUp has already left the entry in place.
template <typename T>
T& PatcherState::typedValue (const char* key)
{
    return checkedGet<T> (lookUp (key).asVariant());
}

PatcherStateInterface& PatcherState::getSubState (const char* key)
{
    return subStateOf (lookUp (key));
}

PatcherStateInterface& PatcherState::getSubStateAt (const char* key, Index index)
{
    auto& holder = lookUp (key);
    // Any value of another kind under this key is discarded and replaced by an empty array.
    if (holder.getKind() != ValueHolder::subStateArray)
    {
        holder.emplace<std::monostate>();
        holder.emplace<ValueHolder::subStateArray> (makeSubStateArray());
    }

    auto& array = *std::get<ValueHolder::subStateArray> (holder);
    // An absent index is inserted as a null slot and then given a fresh holder, so indices need
    // not be contiguous: asking for 5 first creates only slot 5.
    auto& element = array[index];
    if (element == nullptr)
        element = std::make_shared<ValueHolder>();
    return subStateOf (*element);
}

const PatcherStateInterface& PatcherState::getSubState (const char* key) const
{
    const auto found = map.find (String (key));
    if (found == map.end())
        throwKeyNotFound();
    return *checkedGet<ValueHolder::subState> (found->second.asVariant());
}

const PatcherStateInterface& PatcherState::getSubStateAt (const char* key, Index index) const
{
    const auto found = map.find (String (key));
    if (found == map.end())
        throwKeyNotFound();

    auto& array = *checkedGet<ValueHolder::subStateArray> (found->second.asVariant());
    const auto element = array.find (index);
    if (element == array.end())
        throwKeyNotFound();

    // Even on this const path, a present slot that is null is filled and turned into a sub-state.
    if (element->second == nullptr)
        element->second = std::make_shared<ValueHolder>();
    return subStateOf (*element->second);
}

// An entry left behind by a failed getter counts, so the state is then no longer empty.
bool PatcherState::isEmpty() const
{
    return map.empty();
}

void PatcherState::add (const char* key, float value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::floatValue>, value)); }
void PatcherState::add (const char* key, double value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::doubleValue>, value)); }
void PatcherState::add (const char* key, long value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::intValue>, value)); }
void PatcherState::add (const char* key, std::uint32_t value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::uint32Value>, value)); }
void PatcherState::add (const char* key, unsigned long long value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::uint64Value>, value)); }
void PatcherState::add (const char* key, bool value) { insert (key, ValueHolder (std::in_place_index<ValueHolder::boolValue>, value)); }

// The caller's holder is moved from before insert checks the key, so the caller loses it even when
// the key was already taken.
void PatcherState::add (const char* key, HolderPtr<ExternalBase>& value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::externalValue>, std::move (value)));
}

void PatcherState::add (const char* key, PatcherEventTarget* value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::eventTarget>, value));
}

void PatcherState::add (const char* key, const listbase<double>& value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::listValue>, value));
}

void PatcherState::add (const char* key, DataRef& value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::dataRefValue>, std::move (value)));
}

void PatcherState::add (const char* key, MultiDataRef& value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::multiDataRefValue>, std::move (value)));
}

void PatcherState::add (const char* key, double* value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::signalValue>, value));
}

void PatcherState::add (const char* key, const char* value)
{
    insert (key, ValueHolder (std::in_place_index<ValueHolder::stringValue>, value));
}

float PatcherState::getFloat (const char* key) { return typedValue<float> (key); }
double PatcherState::getDouble (const char* key) { return typedValue<double> (key); }
long PatcherState::getInt (const char* key) { return typedValue<long> (key); }
std::uint32_t PatcherState::getUInt32 (const char* key) { return typedValue<std::uint32_t> (key); }
unsigned long long PatcherState::getUInt64 (const char* key) { return typedValue<unsigned long long> (key); }
bool PatcherState::getBool (const char* key) { return typedValue<bool> (key); }

// Moves the stored holder out, so ownership passes to the caller and the entry keeps only a
// moved-from holder.
HolderPtr<ExternalBase> PatcherState::getExternalPtr (const char* key)
{
    return std::move (typedValue<HolderPtr<ExternalBase>> (key));
}

PatcherEventTarget* PatcherState::getEventTarget (const char* key) { return typedValue<PatcherEventTarget*> (key); }
listbase<double> PatcherState::getList (const char* key) { return typedValue<listbase<double>> (key); }
DataRef& PatcherState::getDataRef (const char* key) { return typedValue<DataRef> (key); }
MultiDataRef& PatcherState::getMultiDataRef (const char* key) { return typedValue<MultiDataRef> (key); }
double* PatcherState::getSignal (const char* key) { return typedValue<double*> (key); }
// The text lives in the stored String, so the pointer stays valid only while this entry lives.
const char* PatcherState::getString (const char* key) { return typedValue<String> (key).c_str(); }

bool PatcherState::containsValue (const char* key) const
{
    return map.find (String (key)) != map.end();
}

} // namespace Loom
