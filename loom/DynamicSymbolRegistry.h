#pragma once

#include <cstddef>

namespace Loom
{

// Process-wide list of named functions and variables that modules may look up.
class DynamicSymbolRegistry
{
public:
    static constexpr std::size_t nameCapacity = 256;

    struct Symbol
    {
        char name[nameCapacity];
        void* pointer;
    };

    // Appends a symbol; false (and nothing registered) for a null or empty name, or one that
    // does not fit the name buffer with its terminator.
    static bool registerSymbol (const char* name, void* pointer);

    // The pointer registered last under the name, or null.
    static void* findSymbol (const char* name);
};

} // namespace Loom
