#include "support/FakePointer.h"

#include "support/XTestDisplay.h"

namespace test
{
namespace
{
Display* x (void* display)
{
    return static_cast<Display*> (display);
}

// X's wheel: buttons 4 (up) and 5 (down), each notch a press and a release.
constexpr unsigned int leftButton = 1, wheelUp = 4, wheelDown = 5;
} // namespace

FakePointer::FakePointer() : display (openXTestDisplay()) {}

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

void FakePointer::click()
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (x (display), leftButton, True, CurrentTime);
    XTestFakeButtonEvent (x (display), leftButton, False, CurrentTime);
    // Handled by the server before anything sent after it through another connection (a fake keyboard's).
    XSync (x (display), False);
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
