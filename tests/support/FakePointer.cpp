#include "support/FakePointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace test
{
namespace
{
Display* x (void* display)
{
    return static_cast<Display*> (display);
}

// X's wheel: buttons 4 (up) and 5 (down), each notch a press and a release.
constexpr unsigned int wheelUp = 4, wheelDown = 5;
} // namespace

FakePointer::FakePointer()
{
    auto* d = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (d != nullptr && ! XTestQueryExtension (d, &event, &error, &major, &minor))
    {
        XCloseDisplay (d);
        d = nullptr;
    }
    display = d;
}

FakePointer::~FakePointer()
{
    if (display != nullptr)
        XCloseDisplay (x (display));
}

void FakePointer::moveTo (juce::Point<int> screen)
{
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (x (display), -1, screen.x, screen.y, CurrentTime);
    XFlush (x (display));
}

void FakePointer::wheelNotch (bool up)
{
    if (display == nullptr)
        return;
    const auto button = up ? wheelUp : wheelDown;
    XTestFakeButtonEvent (x (display), button, True, CurrentTime);
    XTestFakeButtonEvent (x (display), button, False, CurrentTime);
    XFlush (x (display));
}
} // namespace test
