/*
 * Sends fake key events through the XTest connection that openXTestDisplay opens and the
 * destructor closes. press() turns an X key name into a keysym, and type() uses each character's
 * code as its keysym. Both pass it to tap(), which finds the key in the current keyboard map,
 * decides whether Shift is needed, and sends the key's press and release wrapped in any modifier
 * presses. type() and press() do nothing when no display was opened.
 */
#include "support/FakeKeyboard.h"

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

void key (Display* d, KeyCode code, bool down)
{
    XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime);
}
} // namespace

FakeKeyboard::FakeKeyboard() : display (openXTestDisplay()) {}

FakeKeyboard::~FakeKeyboard()
{
    if (display != nullptr)
        XCloseDisplay (x (display));
}

void FakeKeyboard::tap (unsigned long keysym, bool withControl)
{
    auto* d = x (display);
    const auto code = XKeysymToKeycode (d, (KeySym) keysym);
    // A keysym that no key in the current map produces gives keycode 0, and nothing is sent.
    if (code == 0)
        return;

    // A character on the key's second level (capitals, most punctuation) needs Shift.
    const bool shifted = XkbKeycodeToKeysym (d, code, 0, 0) != (KeySym) keysym && XkbKeycodeToKeysym (d, code, 0, 1) == (KeySym) keysym;
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    const auto control = XKeysymToKeycode (d, XK_Control_L);

    if (withControl)
        key (d, control, true);
    if (shifted)
        key (d, shift, true);
    key (d, code, true);
    key (d, code, false);
    if (shifted)
        key (d, shift, false);
    if (withControl)
        key (d, control, false);
    // Waits until the server has handled these events, so they come before anything sent later.
    XSync (d, False);
}

void FakeKeyboard::type (const juce::String& text)
{
    if (display == nullptr)
        return;
    // Latin-1 characters have the keysym of their own code.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        tap ((unsigned long) t.getAndAdvance(), false);
}

void FakeKeyboard::press (const char* keyName, bool withControl)
{
    if (display == nullptr)
        return;
    const auto keysym = XStringToKeysym (keyName);
    if (keysym != NoSymbol)
        tap (keysym, withControl);
}
} // namespace test
