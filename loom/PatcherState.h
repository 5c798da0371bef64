/*
 * Declares the map-backed state node, with a fixed key hash, private helpers through which every
 * add and get passes, and copying disabled.
 */
#pragma once

#include "PatcherStateInterface.h"
#include "String.h"
#include "StringHasher.h"
#include "ValueHolder.h"

#include <unordered_map>

namespace Loom
{

// A node of a state tree: a hash map from text key to value. Entries are never removed;
// add never overwrites; typed getters demand the exact kind.
class PatcherState : public PatcherStateInterface
{
public:
    using Map = std::unordered_map<String, ValueHolder, StringHasher>;

    PatcherState();
    ~PatcherState() override;

    PatcherState (const PatcherState&) = delete;
    PatcherState& operator= (const PatcherState&) = delete;

    // The non-const forms create missing keys and sub-states; the const forms throw
    // std::out_of_range for a missing key or index.
    PatcherStateInterface& getSubState (const char* key) override;
    PatcherStateInterface& getSubStateAt (const char* key, Index index) override;
    const PatcherStateInterface& getSubState (const char* key) const override;
    const PatcherStateInterface& getSubStateAt (const char* key, Index index) const override;
    bool isEmpty() const override;

    // Each overload stores one kind; the reference overloads for HolderPtr, DataRef and
    // MultiDataRef move from their argument.
    void add (const char* key, float value) override;
    void add (const char* key, double value) override;
    void add (const char* key, long value) override;
    void add (const char* key, std::uint32_t value) override;
    void add (const char* key, unsigned long long value) override;
    void add (const char* key, bool value) override;
    void add (const char* key, HolderPtr<ExternalBase>& value) override;
    void add (const char* key, PatcherEventTarget* value) override;
    void add (const char* key, const listbase<double>& value) override;
    void add (const char* key, DataRef& value) override;
    void add (const char* key, MultiDataRef& value) override;
    void add (const char* key, double* value) override;
    void add (const char* key, const char* value) override;

    // Scalar getters and getList return copies; getDataRef and getMultiDataRef return references
    // into the map entry.
    float getFloat (const char* key) override;
    double getDouble (const char* key) override;
    long getInt (const char* key) override;
    std::uint32_t getUInt32 (const char* key) override;
    unsigned long long getUInt64 (const char* key) override;
    bool getBool (const char* key) override;
    HolderPtr<ExternalBase> getExternalPtr (const char* key) override;
    PatcherEventTarget* getEventTarget (const char* key) override;
    listbase<double> getList (const char* key) override;
    DataRef& getDataRef (const char* key) override;
    MultiDataRef& getMultiDataRef (const char* key) override;
    double* getSignal (const char* key) override;
    const char* getString (const char* key) override;

    bool containsValue (const char* key) const override;

    // Read access for code that walks a state (serialisers, tests).
    const Map& getMap() const noexcept { return map; }

private:
    // Adds the entry only when the key is absent.
    void insert (const char* key, ValueHolder&& value);
    // Finds or inserts the entry for a key.
    ValueHolder& lookUp (const char* key);

    // Fetches the value of kind T under key, throwing when the entry holds another kind.
    template <typename T>
    T& typedValue (const char* key);

    // Node-based, so references returned by the getters survive later inserts.
    Map map;
};

} // namespace Loom
