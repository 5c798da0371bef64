// The built VST3's editor through JUCE's VST3 hosting, in a real window on the display: the size it opens at,
// how it follows the host's resizes, and closing it. Any X error in the process fails the test.
#include "Vst3Loading.h"
#include "XDisplayProbe.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
using test::runFor;

// The plug-in draws through its own connection on the host's run loop; a loaded machine takes its time.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 5000)
{
    return test::waitFor (condition, timeoutMs);
}

unsigned long windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// The host's window as the window system has it, and the plug-in's own window inside it (the innermost one).
bool windowsAre (const XDisplayProbe& probe, juce::Component& hostWindow, int width, int height)
{
    const auto windows = probe.tree (windowOf (hostWindow));
    if (windows.empty() || windows.front().width != width || windows.front().height != height)
        return false;
    const auto inner = std::max_element (windows.begin(), windows.end(), [] (auto& a, auto& b) { return a.depth < b.depth; });
    return inner->depth >= 1 && inner->width == width && inner->height == height && inner->viewable;
}

TEST (Vst3Editor, OpensAtTheDefaultSizeFollowsTheHostAlongItsAspectAndCloses)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display (run under xvfb-run)";
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea, juce::Rectangle<int> (1280, 1024))
        << "the largest size below is that of the test display";
    XDisplayProbe probe;
    ASSERT_TRUE (probe.isOpen());

    auto plugin = loadTavrinel (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // As a host shows it: the editor in a window of its own.
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    EXPECT_TRUE (waitFor ([&] { return windowsAre (probe, *editor, 712, 560); }))
        << "host window " << editor->getWidth() << " x " << editor->getHeight() << ", windows:\n"
        << describe (probe.tree (windowOf (*editor)));

    // What the host asks for, and what the plug-in's aspect and limits make of it. On a 1280 x 1024 display the
    // largest size is 1.6857 times the panel; the smallest 0.7 times, whose width the wrapper rounds up.
    struct Case
    {
        const char* what;
        int askedWidth, askedHeight, width, height;
    };
    const Case cases[] = {
        { "wider and taller: the height follows the width", 1000, 1000, 1000, 787 },
        { "only wider: the width goes back to the height's", 1000, 560, 712, 560 },
        { "narrower: the height follows", 600, 560, 600, 472 },
        { "below the smallest", 300, 200, 499, 392 },
        { "beyond the largest", 3000, 3000, 1200, 944 },
        { "back to the default", 712, 560, 712, 560 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor->setSize (c.askedWidth, c.askedHeight);
        EXPECT_TRUE (waitFor ([&] { return windowsAre (probe, *editor, c.width, c.height); }))
            << "host window " << editor->getWidth() << " x " << editor->getHeight() << ", windows:\n"
            << describe (probe.tree (windowOf (*editor)));
    }

    editor.reset();
    runFor (100);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    plugin.reset();
    runFor (200); // errors arrive with the next events the connections read

    const auto errors = XDisplayProbe::recordedErrors();
    EXPECT_TRUE (errors.empty()) << errors.size() << " X errors, the first: " << errors.front();
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The plug-in's settings (its saved window size among them) go to a home of the test's own.
    juce::TemporaryFile scratch;
    const auto home = scratch.getFile();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    // Before either toolkit (the host's and the plug-in's) reads the atoms; held open so the display keeps them.
    XDisplayProbe session;
    session.internWindowManagerAtoms();

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        XDisplayProbe::recordErrors();
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
