/*
 * Declares ValueHolder, a std::variant over the sixteen kinds a patcher state value can take.
 * These range from numbers and text to owned externals, shared sub-states and borrowed pointers.
 * The Kind enumerators follow the variant's alternatives one for one, so getKind only casts
 * index().
 */
#pragma once

#include "DataRef.h"
#include "HolderPtr.h"
#include "MultiDataRef.h"
#include "String.h"
#include "listbase.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <variant>

namespace Loom
{

class ExternalBase;
class PatcherEventTarget;
class PatcherState;
class ValueHolder;

using SubStateArray = std::unordered_map<std::uint64_t, std::shared_ptr<ValueHolder>>;

using ValueHolderVariant = std::variant<std::monostate,                     // 0 empty
                                        float,                              // 1
                                        double,                             // 2
                                        long,                               // 3
                                        std::uint32_t,                      // 4
                                        bool,                               // 5
                                        HolderPtr<ExternalBase>,            // 6 owned external object
                                        std::shared_ptr<PatcherState>,      // 7 sub-state
                                        PatcherEventTarget*,                // 8 not owned
                                        std::shared_ptr<SubStateArray>,     // 9 sub-states by index
                                        listbase<double>,                   // 10
                                        DataRef,                            // 11
                                        MultiDataRef,                       // 12
                                        double*,                            // 13 signal, not owned
                                        String,                             // 14
                                        unsigned long long>;                // 15

// One value of a patcher state; the kind number is the variant index.
class ValueHolder : public ValueHolderVariant
{
public:
    // The order must match ValueHolderVariant exactly, because getKind is a plain cast. A held
    // String has index 14, giving stringValue, and inserting an alternative would shift every
    // later kind.
    enum Kind : std::size_t
    {
        none = 0,
        floatValue,
        doubleValue,
        intValue,
        uint32Value,
        boolValue,
        externalValue,
        subState,
        eventTarget,
        subStateArray,
        listValue,
        dataRefValue,
        multiDataRefValue,
        signalValue,
        stringValue,
        uint64Value
    };

    using ValueHolderVariant::ValueHolderVariant;
    using ValueHolderVariant::operator=;

    ValueHolder() noexcept = default;
    // Declaring the move operations leaves copying deleted, so a holder can only be moved.
    ValueHolder (ValueHolder&&) noexcept = default;
    ValueHolder& operator= (ValueHolder&&) noexcept = default;
    ~ValueHolder();

    // An empty holder, or one whose variant became valueless through an exception, does not report
    // a valid kind for the latter: index() then returns variant_npos.
    Kind getKind() const noexcept { return static_cast<Kind> (index()); }

    // Replaces the content (destroyed first) by a new, empty sub-state.
    PatcherState& allocateSubState();

    // Both overloads return the base variant, for code that takes ValueHolderVariant itself.
    const ValueHolderVariant& asVariant() const noexcept { return *this; }
    ValueHolderVariant& asVariant() noexcept { return *this; }
};

} // namespace Loom
