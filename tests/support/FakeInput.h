#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
// Real pointer and key events through the X server's test extension, as the user's mouse and keyboard make them:
// the window system delivers them to whatever window lies under the pointer or has the keyboard focus, with the
// server's own event times.
class FakeInput
{
public:
    FakeInput();
    ~FakeInput();

    // Whether a display with the test extension is there.
    bool available() const noexcept { return display != nullptr; }

    // Moves the pointer to a point in physical screen pixels.
    void moveTo (juce::Point<int> screen);

    // One notch of the wheel, away from the user (up) or towards.
    void wheelNotch (bool up);

    // A press and release of the left button where the pointer is.
    void click();

    // The left button pressed, or released, where the pointer is; a press left held is released by the destructor.
    void press();
    void release();

    // A key by its X name ("Return", "Escape", "b", "7"), pressed and released, with Control and Shift held
    // around it when asked.
    void key (const char* name, bool control = false, bool shift = false);

    // Printable ASCII text typed key by key, with Shift where the keyboard map needs it.
    void type (const juce::String& text);

private:
    void tap (unsigned long keysym, bool control, bool shift);

    void* display = nullptr; // an X Display, kept out of this header so that X's macros stay out of JUCE code
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FakeInput)
};
} // namespace test
