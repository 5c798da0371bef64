#include "support/FakeInput.h"

#include "support/XTestDisplay.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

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

void button (Display* d, unsigned int which, bool down)
{
    XTestFakeButtonEvent (d, which, down ? True : False, CurrentTime);
    // Handled by the server before anything sent after it through another connection.
    XSync (d, False);
}

void button (Display* d, unsigned int which)
{
    XTestFakeButtonEvent (d, which, True, CurrentTime);
    button (d, which, false);
}

void keyEvent (Display* d, KeyCode code, bool down)
{
    XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime);
}
} // namespace

FakeInput::FakeInput() : display (openXTestDisplay()) {}

FakeInput::~FakeInput()
{
    // A test that fails while it holds the button must not leave the display's pointer pressed.
    release();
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

void FakeInput::press()
{
    if (display == nullptr)
        return;
    button (x (display), leftButton, true);
    held = true;
}

void FakeInput::release()
{
    if (display == nullptr || ! held)
        return;
    button (x (display), leftButton, false);
    held = false;
}

void FakeInput::tap (unsigned long keysym, bool control, bool shift)
{
    auto* d = x (display);
    const auto code = XKeysymToKeycode (d, (KeySym) keysym);
    if (code == 0)
        return;

    // A character on the key's second level (capitals, most punctuation) needs Shift.
    shift = shift || (XkbKeycodeToKeysym (d, code, 0, 0) != (KeySym) keysym && XkbKeycodeToKeysym (d, code, 0, 1) == (KeySym) keysym);
    const auto shiftCode = XKeysymToKeycode (d, XK_Shift_L);
    const auto controlCode = XKeysymToKeycode (d, XK_Control_L);

    if (control)
        keyEvent (d, controlCode, true);
    if (shift)
        keyEvent (d, shiftCode, true);
    keyEvent (d, code, true);
    keyEvent (d, code, false);
    if (shift)
        keyEvent (d, shiftCode, false);
    if (control)
        keyEvent (d, controlCode, false);
    XSync (d, False);
}

void FakeInput::key (const char* name, bool control, bool shift)
{
    if (display == nullptr)
        return;
    const auto keysym = XStringToKeysym (name);
    if (keysym != NoSymbol)
        tap (keysym, control, shift);
}

void FakeInput::type (const juce::String& text)
{
    if (display == nullptr)
        return;
    // Latin-1 characters have the keysym of their own code.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        tap ((unsigned long) t.getAndAdvance(), false, false);
}
} // namespace test
