#pragma once

#include "EventVariant.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Loom
{

// A contiguous list of events kept in ascending order of time; events with equal times stay
// in the order in which they were added. Emptying it keeps its storage.
template <typename Event>
class EventList
{
public:
    using Storage = std::vector<Event>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    // Inserts after every event whose time is less than or equal to the new one's and returns
    // the position. A NaN time sorts before every number: such an event is due at once (and is
    // delivered at the current time), and later insertions keep the list in order.
    std::size_t addEvent (Event event) { return addEventFrom (std::move (event), 0); }

    // As addEvent, but never in front of position first.
    std::size_t addEventFrom (Event event, std::size_t first)
    {
        const auto time = eventTime (event);
        const auto position = upperBound (std::isnan (time) ? -std::numeric_limits<MillisecondTime>::infinity() : time, first);
        events.insert (events.begin() + static_cast<std::ptrdiff_t> (position), std::move (event));
        return position;
    }

    // The first position at or after first whose event time is strictly greater than time
    // (NaN times count as not greater).
    std::size_t upperBound (MillisecondTime time, std::size_t first = 0) const
    {
        auto low = first < events.size() ? first : events.size();
        auto count = events.size() - low;

        while (count > 0)
        {
            const auto half = count / 2;
            const auto probe = low + half;

            if (time < eventTime (events[probe]))
            {
                count = half;
            }
            else
            {
                low = probe + 1;
                count -= half + 1;
            }
        }

        return low;
    }

    std::size_t size() const noexcept { return events.size(); }
    bool empty() const noexcept { return events.empty(); }
    std::size_t capacity() const noexcept { return events.capacity(); }
    void reserve (std::size_t n) { events.reserve (n); }
    void clear() noexcept { events.clear(); }

    Event& operator[] (std::size_t position) noexcept { return events[position]; }
    const Event& operator[] (std::size_t position) const noexcept { return events[position]; }

    iterator begin() noexcept { return events.begin(); }
    iterator end() noexcept { return events.end(); }
    const_iterator begin() const noexcept { return events.begin(); }
    const_iterator end() const noexcept { return events.end(); }

    void erase (std::size_t position) { events.erase (events.begin() + static_cast<std::ptrdiff_t> (position)); }

    void erase (std::size_t first, std::size_t last)
    {
        events.erase (events.begin() + static_cast<std::ptrdiff_t> (first),
                      events.begin() + static_cast<std::ptrdiff_t> (last));
    }

private:
    Storage events;
};

} // namespace Loom
