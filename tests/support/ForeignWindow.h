#pragma once

#include <juce_graphics/juce_graphics.h>

namespace test
{
// A plain top-level window of another X client, as a plug-in host makes one to embed a plug-in's editor in: its own
// connection to the display, no toolkit. A window manager, when one runs, frames and focuses it like any other.
class ForeignWindow
{
public:
    ForeignWindow (juce::Rectangle<int> bounds, const char* title);
    ~ForeignWindow();

    bool available() const noexcept { return display != nullptr; }

    // The X window's id, the native parent handle a plug-in wrapper receives.
    void* handle() const noexcept { return (void*)window; }

    // Whether the window is shown on the screen (a window manager maps it once it has framed it).
    bool isViewable() const;

    // Whether it has the keyboard focus of the display.
    bool hasFocus() const;

    // Where its top-left corner is on the screen, in physical pixels.
    juce::Point<int> screenPosition() const;

    // Whether a window manager runs on the display.
    static bool windowManagerRuns();

private:
    void* display = nullptr; // an X Display, kept out of this header so that X's macros stay out of JUCE code
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (ForeignWindow)
};
} // namespace test
