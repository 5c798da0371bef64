#pragma once

#include <X11/Xlib.h>

#include <array>
#include <vector>

// A window's pixels as the screen shows them, its child windows and anything over it included, for the host tests
// to look at and keep.
struct WindowPicture
{
    // The smallest and largest value of each colour (red, green, blue) over some pixels.
    struct Range
    {
        std::array<int, 3> min { 255, 255, 255 }, max { 0, 0, 0 };
        long pixels = 0;
    };

    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // rows from the top, three bytes a pixel

    // Empty (no pixels) when the window can't be read: gone, not shown, or not in true colour.
    static WindowPicture capture (Display* display, Window window);

    bool writePng (const char* path) const;

    // Over the part of the rectangle that lies in the picture (none: no pixels).
    Range range (int x, int y, int w, int h) const;
};
