/*
 * Gives callers a state that can be passed wherever a PatcherStateInterface is needed while
 * storing nothing. Nested lookups of any depth return the same object, and getters return zero,
 * false, null, an empty text or references to empty members.
 */
#pragma once

#include "PatcherStateInterface.h"

namespace Loom
{

// A state that stores nothing: adds are ignored, getters answer empty values, and every
// sub-state is itself.
class PatcherStateDummy : public PatcherStateInterface
{
public:
    PatcherStateDummy() = default;
    ~PatcherStateDummy() override = default;

    PatcherStateInterface& getSubState (const char*) override { return *this; }
    PatcherStateInterface& getSubStateAt (const char*, Index) override { return *this; }
    const PatcherStateInterface& getSubState (const char*) const override { return *this; }
    const PatcherStateInterface& getSubStateAt (const char*, Index) const override { return *this; }
    // True even after adds, since nothing is kept; containsValue likewise always answers false.
    bool isEmpty() const override { return true; }

    void add (const char*, float) override {}
    void add (const char*, double) override {}
    void add (const char*, long) override {}
    void add (const char*, std::uint32_t) override {}
    void add (const char*, unsigned long long) override {}
    void add (const char*, bool) override {}
    // Unlike PatcherState, these leave their reference arguments untouched, so a HolderPtr,
    // DataRef or MultiDataRef passed in stays with the caller.
    void add (const char*, HolderPtr<ExternalBase>&) override {}
    void add (const char*, PatcherEventTarget*) override {}
    void add (const char*, const listbase<double>&) override {}
    void add (const char*, DataRef&) override {}
    void add (const char*, MultiDataRef&) override {}
    void add (const char*, double*) override {}
    void add (const char*, const char*) override {}

    float getFloat (const char*) override { return 0.0f; }
    double getDouble (const char*) override { return 0.0; }
    long getInt (const char*) override { return 0; }
    std::uint32_t getUInt32 (const char*) override { return 0; }
    unsigned long long getUInt64 (const char*) override { return 0; }
    bool getBool (const char*) override { return false; }
    HolderPtr<ExternalBase> getExternalPtr (const char*) override { return {}; }
    PatcherEventTarget* getEventTarget (const char*) override { return nullptr; }
    listbase<double> getList (const char*) override { return emptyList; }
    // These return the same member on each call, so anything a caller writes into them is seen by
    // later callers.
    DataRef& getDataRef (const char*) override { return emptyDataRef; }
    MultiDataRef& getMultiDataRef (const char*) override { return emptyMultiDataRef; }
    double* getSignal (const char*) override { return nullptr; }
    // A string literal, so the pointer stays valid for the life of the process.
    const char* getString (const char*) override { return ""; }

    bool containsValue (const char*) const override { return false; }

private:
    listbase<double> emptyList;
    DataRef emptyDataRef;
    MultiDataRef emptyMultiDataRef;
};

} // namespace Loom
