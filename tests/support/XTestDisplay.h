#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace test
{
// A connection to the display for faking input through the X server's test extension; null without either.
inline Display* openXTestDisplay()
{
    auto* d = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (d != nullptr && ! XTestQueryExtension (d, &event, &error, &major, &minor))
    {
        XCloseDisplay (d);
        d = nullptr;
    }
    return d;
}
} // namespace test
