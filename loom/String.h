#pragma once

#include "Types.h"

namespace Loom
{

// The runtime's own growable text; the buffer comes from the heap directly, lengths and
// copies go through the platform.
class String
{
public:
    String() noexcept = default;
    String (const char* text);
    String (const String& other);
    String (String&& other) noexcept;
    ~String();

    String& operator= (const String& other);
    String& operator= (String&& other) noexcept;

    // Appends a 0-terminated text; capacity starts at 16 and doubles.
    void append (const char* text);
    String& operator+= (const char* text) { append (text); return *this; }

    // Never null: "" while there is no buffer.
    const char* c_str() const noexcept { return buffer != nullptr ? buffer : ""; }
    Index len() const noexcept { return length; }
    Index getCapacity() const noexcept { return capacity; }
    bool empty() const noexcept { return length == 0; }

    // Equal when the platform's strcmp says so.
    bool operator== (const String& other) const;
    bool operator== (const char* other) const;

private:
    char* buffer = nullptr;
    Index length = 0;
    Index capacity = 0;
};

} // namespace Loom
