#pragma once

#include "DataType.h"
#include "Types.h"

namespace Loom
{

// A patcher's named data buffer. The texts live in platform memory; the data is freed on
// destruction only when the reference made it (ownsData).
class DataRef
{
public:
    // An empty reference: no texts, no data, sizes 0, index -1, untyped.
    DataRef() noexcept = default;
    DataRef (const char* name, const char* secondText, const char* typeTag);
    ~DataRef();

    // Takes texts, sizes, data, flags, index and type; the source keeps no texts, no data,
    // sizes 0, index -1 and no ownership, and this reference's clear flag starts false.
    DataRef (DataRef&& other) noexcept;
    DataRef& operator= (DataRef&& other) noexcept;

    DataRef (const DataRef&) = delete;
    DataRef& operator= (const DataRef&) = delete;

    // Null when the reference has no such text.
    const char* getName() const noexcept { return name; }
    const char* getSecondText() const noexcept { return secondText; }
    const char* getTypeTag() const noexcept { return typeTag; }

    void setName (const char* text);
    void setSecondText (const char* text);
    void setTypeTag (const char* text);

    // Asks for at least this many bytes at the next allocation.
    void requestSize (Index bytes) noexcept;

    // Makes fresh zeroed data when the allocation is too small or not our own; keeps the old
    // owned bytes, and sets the clear flag only when nothing was copied. Allocated bytes
    // become the requested bytes.
    void allocateIfNeeded();

    // Frees owned data and forgets any data: no data, 0 bytes allocated, owns nothing.
    void releaseData() noexcept;

    // Zeroes the allocated bytes.
    void zeroData() noexcept;

    Index allocatedSize = 0;
    Index requestedSize = 0;
    char* data = nullptr;
    bool touched = false;
    bool ownsData = false;
    bool clearRequested = false;
    bool internal = true;     // never bound to external data
    DataRefIndex index = -1;
    DataType type;

private:
    void releaseTexts() noexcept;
    void takeFrom (DataRef& other) noexcept;

    char* name = nullptr;
    char* secondText = nullptr;
    char* typeTag = nullptr;
};

} // namespace Loom
