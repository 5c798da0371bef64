#pragma once

#include <juce_core/juce_core.h>

namespace test
{
// Real key events through the X server's test extension, as the user's keyboard makes them: the window system
// delivers them to the window that has the keyboard focus.
class FakeKeyboard
{
public:
    FakeKeyboard();
    ~FakeKeyboard();

    // Whether a display with the test extension is there.
    bool available() const noexcept { return display != nullptr; }

    // Types printable ASCII text key by key, with Shift where the keyboard map needs it.
    void type (const juce::String& text);

    // Presses and releases one key named as X names it ("Return", "Escape", "a"), with Control held if asked.
    void press (const char* keyName, bool withControl = false);

private:
    void tap (unsigned long keysym, bool withControl);

    void* display = nullptr; // an X Display, kept out of this header so that X's macros stay out of JUCE code

    JUCE_DECLARE_NON_COPYABLE (FakeKeyboard)
};
} // namespace test
