#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// Readable rectangles in failure messages (GoogleTest finds these by the type's namespace).
namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
{
    *os << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ")";
}

inline void PrintTo (const Rectangle<float>& r, std::ostream* os)
{
    *os << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ")";
}
} // namespace juce
