#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace
{
#if JUCE_LINUX
// JUCE installs its lenient X error handler only for applications; a test window must not abort the run.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
#endif
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
#if JUCE_LINUX
    XSetErrorHandler (ignoreXErrors);
#endif
    return RUN_ALL_TESTS();
}
