/*
 * Tests the toast overlay. One test checks that a second show restarts its hide timer, measured by
 * running the JUCE message loop in real time. Others check that it ignores the mouse and stays on
 * top, where its pill sits and how wide it is, and that an empty message paints nothing.
 */
#include "GeometryPrinters.h"
#include "support/MessageLoop.h"

#include "kesh/ui/Toast.h"

#include <gtest/gtest.h>

namespace
{
using kesh::ui::Toast;

TEST (Toast, RestartingKeepsItUpForTheFullDurationAgain)
{
    constexpr int duration = 600;
    Toast toast;
    toast.setSize (300, 60);
    EXPECT_FALSE (toast.isVisible());

    toast.show ("Preset saved", duration);
    EXPECT_TRUE (toast.isVisible());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    ASSERT_TRUE (toast.isVisible());

    toast.show ("Preset loaded", duration);
    const auto restarted = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (toast.message, "Preset loaded");
    // The two waits add up to 800 ms, longer than the 600 ms duration, so the toast can only still
    // be up if the second show restarted its timer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // 800 ms after the first show
    EXPECT_TRUE (toast.isVisible());

    ASSERT_TRUE (test::waitFor ([&] { return ! toast.isVisible(); }, 3000));
    // The 2 ms allowance covers timer and clock granularity; the hide must come no sooner than the
    // full duration after the restart.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - restarted, duration - 2.0);
}

TEST (Toast, NeverTakesTheMouseAndStaysOnTop)
{
    Toast toast;
    bool self = true, children = true;
    toast.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (toast.isAlwaysOnTop());
}

TEST (Toast, PillIsCentredAndNeverWiderThanItsArea)
{
    // A 70-pixel text gives a 100×28 pill centred in 300×60: x = (300 − 100) / 2 = 100 and y = (60
    // − 28) / 2 = 16. In a 301×20 area, x = 100.5 and y = −4, so height is not clamped. For
    // 500-pixel text the width is capped at the area's 300, starting at x = 0.
    EXPECT_EQ (Toast::pillBounds (70.0f, 300, 60), juce::Rectangle<float> (100.0f, 16.0f, 100.0f, 28.0f));
    EXPECT_EQ (Toast::pillBounds (70.0f, 301, 20), juce::Rectangle<float> (100.5f, -4.0f, 100.0f, 28.0f));
    EXPECT_EQ (Toast::pillBounds (500.0f, 300, 60), juce::Rectangle<float> (0.0f, 16.0f, 300.0f, 28.0f));
}

TEST (Toast, EmptyMessageDrawsNothing)
{
    Toast toast;
    toast.setSize (200, 60);
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        toast.paint (g);
    }
    // Every pixel must still be fully transparent.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    toast.message = "Saved";
    {
        juce::Graphics g (image);
        toast.paint (g);
    }
    // Only the centre pixel is sampled, where the pill should be.
    EXPECT_GT (image.getPixelAt (100, 30).getAlpha(), 0);
}
} // namespace
