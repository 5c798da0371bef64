#pragma once

#include "DataRef.h"
#include "HolderPtr.h"
#include "MultiDataRef.h"
#include "Types.h"
#include "listbase.h"

#include <cstdint>

namespace Loom
{

class ExternalBase;
class PatcherEventTarget;

// A node of a patcher's state or preset tree: named values of sixteen kinds, sub-states and
// arrays of sub-states. Keys are 0-terminated texts.
class PatcherStateInterface
{
public:
    virtual ~PatcherStateInterface() = default;

    virtual PatcherStateInterface& getSubState (const char* key) = 0;
    virtual PatcherStateInterface& getSubStateAt (const char* key, Index index) = 0;
    virtual const PatcherStateInterface& getSubState (const char* key) const = 0;
    virtual const PatcherStateInterface& getSubStateAt (const char* key, Index index) const = 0;
    virtual bool isEmpty() const = 0;

    // add never overwrites: a key that exists keeps its value (moved arguments are still emptied).
    virtual void add (const char* key, float value) = 0;
    virtual void add (const char* key, double value) = 0;
    virtual void add (const char* key, long value) = 0;
    virtual void add (const char* key, std::uint32_t value) = 0;
    virtual void add (const char* key, unsigned long long value) = 0;
    virtual void add (const char* key, bool value) = 0;
    virtual void add (const char* key, HolderPtr<ExternalBase>& value) = 0;
    virtual void add (const char* key, PatcherEventTarget* value) = 0;
    virtual void add (const char* key, const listbase<double>& value) = 0;
    virtual void add (const char* key, DataRef& value) = 0;
    virtual void add (const char* key, MultiDataRef& value) = 0;
    virtual void add (const char* key, double* value) = 0;
    virtual void add (const char* key, const char* value) = 0;

    // Typed getters: the key must hold exactly that kind, else BadVariantAccess
    // (an absent key is left behind as an empty entry).
    virtual float getFloat (const char* key) = 0;
    virtual double getDouble (const char* key) = 0;
    virtual long getInt (const char* key) = 0;
    virtual std::uint32_t getUInt32 (const char* key) = 0;
    virtual unsigned long long getUInt64 (const char* key) = 0;
    virtual bool getBool (const char* key) = 0;
    virtual HolderPtr<ExternalBase> getExternalPtr (const char* key) = 0;
    virtual PatcherEventTarget* getEventTarget (const char* key) = 0;
    virtual listbase<double> getList (const char* key) = 0;
    virtual DataRef& getDataRef (const char* key) = 0;
    virtual MultiDataRef& getMultiDataRef (const char* key) = 0;
    virtual double* getSignal (const char* key) = 0;
    virtual const char* getString (const char* key) = 0;

    virtual bool containsValue (const char* key) const = 0;
};

} // namespace Loom
