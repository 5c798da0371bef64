#pragma once

#include "listbase.h"

#include <cstdint>

namespace Loom
{

// Exchanges elements i and j (bounds-tested like every list access).
template <typename T>
void listswapelements (listbase<T>& values, std::int64_t i, std::int64_t j)
{
    const T held = values[static_cast<Index> (i)];
    values[static_cast<Index> (i)] = values[static_cast<Index> (j)];
    values[static_cast<Index> (j)] = held;
}

// Sorts keys[low..high] ascending (compared as doubles), applying every swap to companion too.
template <typename K, typename C>
void listquicksort (listbase<K>& keys, listbase<C>& companion, std::int64_t low, std::int64_t high)
{
    while (low < high)
    {
        const auto pivot = static_cast<double> (keys[static_cast<Index> (high)]);
        std::int64_t i = low - 1;

        for (std::int64_t j = low; j < high; ++j)
        {
            if (pivot >= static_cast<double> (keys[static_cast<Index> (j)]))
            {
                ++i;
                listswapelements (keys, i, j);
                listswapelements (companion, i, j);
            }
        }

        listswapelements (keys, i + 1, high);
        listswapelements (companion, i + 1, high);

        listquicksort (keys, companion, low, i);
        low = i + 2;
    }
}

} // namespace Loom
