/*
 * Steps through the bytes one sequence at a time, decoding each multi-byte sequence to its code
 * point and rejecting bad lead or continuation bytes, cut-short sequences, overlong forms,
 * surrogates and values past U+10FFFF.
 */
#include "plugin/Utf8Check.h"

bool isValidUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;

    while (i < size)
    {
        const unsigned lead = p[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned code = 0, lowest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1f; lowest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0f; lowest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07; lowest = 0x10000; }
        else return false;

        // size - i counts the lead byte too, so it must exceed extra to leave room for every
        // continuation byte.
        if (size - i <= extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = p[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3f);
        }

        // Example: C0 80 decodes to 0, below lowest 0x80, so this overlong zero fails.
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}
