/*
 * Implements String, in which every construction path ends in append. append grows a new[] buffer
 * and copies bytes through the platform's strlen and memcpy, and copy assignment builds a full
 * copy before moving it in.
 */
#include "String.h"

#include "Platform.h"

#include <utility>

namespace Loom
{

String::String (const char* text)
{
    append (text);
}

String::String (const String& other)
{
    if (other.buffer != nullptr)
        append (other.buffer);
}

String::String (String&& other) noexcept
    : buffer (std::exchange (other.buffer, nullptr)),
      length (std::exchange (other.length, 0)),
      capacity (std::exchange (other.capacity, 0))
{
}

String::~String()
{
    delete[] buffer;
}

String& String::operator= (const String& other)
{
    if (this != &other)
    {
        // Copying first means a failing allocation leaves this string unchanged.
        String copy (other);
        *this = std::move (copy);
    }
    return *this;
}

String& String::operator= (String&& other) noexcept
{
    if (this != &other)
    {
        delete[] buffer;
        buffer = std::exchange (other.buffer, nullptr);
        length = std::exchange (other.length, 0);
        capacity = std::exchange (other.capacity, 0);
    }
    return *this;
}

void String::append (const char* text)
{
    if (text == nullptr)
        return;

    auto& platform = *Platform::instance();
    const Index n = platform.strlen (text);
    const Index newLength = length + n;

    // The >= keeps one byte free for the terminator. For example, length 10 and capacity 16 plus
    // 10 characters gives newLength 20, so capacity doubles from 16 to 32.
    if (newLength >= capacity)
    {
        Index newCapacity = capacity <= 15 ? 16 : capacity;
        while (newLength >= newCapacity)
            newCapacity *= 2;

        auto* newBuffer = new char[newCapacity];
        if (buffer != nullptr)
            platform.memcpy (newBuffer, buffer, length);
        delete[] buffer;
        buffer = newBuffer;
        capacity = newCapacity;
    }

    platform.memcpy (buffer + length, text, n);
    buffer[newLength] = 0;
    length = newLength;
}

bool String::operator== (const String& other) const
{
    // Both sides go through c_str, so a string without a buffer equals "" and any other empty
    // string.
    return Platform::instance()->strcmp (c_str(), other.c_str()) == 0;
}

bool String::operator== (const char* other) const
{
    return Platform::instance()->strcmp (c_str(), other != nullptr ? other : "") == 0;
}

} // namespace Loom
