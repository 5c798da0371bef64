/*
 * Keeps the symbol list and its mutex as function statics and copies each name into a fixed buffer
 * under that mutex. Lookups walk the list from the end, so a later registration of a name shadows
 * earlier ones.
 */
#include "DynamicSymbolRegistry.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Loom
{

namespace
{

using SymbolList = std::vector<DynamicSymbolRegistry::Symbol>;

// Made on first use, so registrations from any static initialiser find it.
SymbolList& symbols()
{
    static SymbolList list;
    return list;
}

std::mutex& symbolsLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool DynamicSymbolRegistry::registerSymbol (const char* name, void* pointer)
{
    if (name == nullptr)
        return false;

    // strnlen stops at the capacity, so a 256-character name reads as 256 and is refused.
    const std::size_t length = ::strnlen (name, nameCapacity);
    if (length == 0 || length >= nameCapacity)
        return false;

    // Zero-initialised, so the copied name ends in a terminator.
    Symbol symbol {};
    std::memcpy (symbol.name, name, length);
    symbol.pointer = pointer;

    const std::lock_guard<std::mutex> lock (symbolsLock());
    symbols().push_back (symbol);
    return true;
}

void* DynamicSymbolRegistry::findSymbol (const char* name)
{
    if (name == nullptr)
        return nullptr;

    const std::lock_guard<std::mutex> lock (symbolsLock());
    const auto& list = symbols();
    for (auto symbol = list.rbegin(); symbol != list.rend(); ++symbol)
        if (std::strncmp (symbol->name, name, nameCapacity) == 0)
            return symbol->pointer;

    return nullptr;
}

} // namespace Loom
