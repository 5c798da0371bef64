#include "support/FakeInput.h"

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
constexpr unsigned int leftButton = 1, wheelUp = 4, wheelDown = 5;

void button (Display* d, unsigned int which)
{
    XTestFakeButtonEvent (d, which, True, CurrentTime);
    XTestFakeButtonEvent (d, which, False, CurrentTime);
    XFlush (d);
}

void keyEvent (Display* d, const char* name, bool down)
{
    const auto code = XKeysymToKeycode (d, XStringToKeysym (name));
    if (code != 0)
        XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime);
}
} // namespace

FakeInput::FakeInput()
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

FakeInput::~FakeInput()
{
    if (display != nullptr)
        XCloseDisplay (x (display));
}

void FakeInput::moveTo (juce::Point<int> screen)
{
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (x (display), -1, screen.x, screen.y, CurrentTime);
    XFlush (x (display));
}

void FakeInput::wheelNotch (bool up)
{
    if (display != nullptr)
        button (x (display), up ? wheelUp : wheelDown);
}

void FakeInput::click()
{
    if (display != nullptr)
        button (x (display), leftButton);
}

void FakeInput::key (const char* name, bool control, bool shift)
{
    if (display == nullptr)
        return;
    auto* d = x (display);
    if (control)
        keyEvent (d, "Control_L", true);
    if (shift)
        keyEvent (d, "Shift_L", true);
    keyEvent (d, name, true);
    keyEvent (d, name, false);
    if (shift)
        keyEvent (d, "Shift_L", false);
    if (control)
        keyEvent (d, "Control_L", false);
    XFlush (d);
}

void FakeInput::type (const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        const char name[] = { *c, '\0' };
        key (name);
    }
}
} // namespace test
