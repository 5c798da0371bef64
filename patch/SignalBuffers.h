#pragma once

#include <loom/Platform.h>
#include <loom/Types.h>

#include <array>
#include <cstddef>
#include <new>

namespace Loom
{

// A part's scratch signals: N double arrays of one length, made through the platform layer at
// preparation and only ever grown, so the audio thread never allocates.
template <std::size_t N>
class SignalBuffers
{
public:
    SignalBuffers() noexcept = default;
    SignalBuffers (const SignalBuffers&) = delete;
    SignalBuffers& operator= (const SignalBuffers&) = delete;

    ~SignalBuffers()
    {
        for (auto* signal : signals)
            if (signal != nullptr)
                Platform::instance()->free (signal);
    }

    // Grows every signal to frames doubles when they were never made or are shorter; the part
    // beyond the old length starts silent. A failed allocation keeps what was there.
    void ensure (Index frames)
    {
        if (made && frames <= length)
            return;

        auto& platform = *Platform::instance();
        const auto oldLength = made ? length : 0;
        for (auto*& signal : signals)
        {
            auto* grown = static_cast<double*> (platform.realloc (signal, frames * sizeof (double)));
            if (grown == nullptr && frames > 0)
                throw std::bad_alloc();
            signal = grown;
            if (frames > oldLength)
                platform.memset (signal + oldLength, 0, (frames - oldLength) * sizeof (double));
        }

        length = frames;
        made = true;
    }

    double* operator[] (std::size_t index) const noexcept { return signals[index]; }
    Index getLength() const noexcept { return length; }
    bool isMade() const noexcept { return made; }

private:
    std::array<double*, N> signals {};
    Index length = 0;
    bool made = false;
};

} // namespace Loom
