#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
// Real pointer events through the X server's test extension, as the user's mouse makes them: the window system
// delivers them to whatever window lies under the pointer, with the server's own event times.
class FakePointer
{
public:
    FakePointer();
    ~FakePointer();

    // Whether a display with the test extension is there.
    bool available() const noexcept { return display != nullptr; }

    // Moves the pointer to a point in physical screen pixels.
    void moveTo (juce::Point<int> screen);

    // A click of the left button where the pointer is.
    void click();

    // One notch of the wheel, away from the user (up) or towards.
    void wheelNotch (bool up);

private:
    void* display = nullptr; // an X Display, kept out of this header so that X's macros stay out of JUCE code

    JUCE_DECLARE_NON_COPYABLE (FakePointer)
};
} // namespace test
