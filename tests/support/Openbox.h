#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

namespace test
{
// A window manager on the test's display while this lives (openbox, as on a user's desktop): windows get frames,
// a click raises the window it lands on and gives it the keyboard focus. Also what a test asks the window system
// about its windows. Not running when openbox is missing or another window manager has the display.
class Openbox
{
public:
    Openbox();
    ~Openbox();

    bool running() const noexcept { return pid > 0; }

    // Whether the top-level window holding the first component's window is stacked above the one holding the second's.
    bool isAbove (const juce::Component& upper, const juce::Component& lower) const;

    // Gives the keyboard focus to the component's window, as the window manager does when the user clicks it.
    void focus (const juce::Component& component) const;

    // Whether the keyboard focus is in the component's window.
    bool hasFocus (const juce::Component& component) const;

private:
    bool managesDisplay() const;

    void* display = nullptr; // an X Display, kept out of this header so that X's macros stay out of JUCE code
    pid_t pid = 0;

    JUCE_DECLARE_NON_COPYABLE (Openbox)
};
} // namespace test
