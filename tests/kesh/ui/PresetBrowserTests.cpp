#include "support/SyntheticMouse.h"

#include "kesh/ui/PresetBrowser.h"

#include <gtest/gtest.h>

namespace
{
using Browser = kesh::ui::PresetBrowser;

// No button held: the events the list sees when it is hovered, released over or pressed around.
juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position)
{
    return test::mouseAt (target, position, {});
}

juce::Array<juce::File> presetFiles (const juce::StringArray& names)
{
    juce::Array<juce::File> files;
    for (auto& name : names)
        files.add (juce::File ("/presets").getChildFile (name + ".keshpr"));
    return files;
}

juce::Array<juce::File> numberedPresets (int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add ("Preset " + juce::String (i + 1));
    return presetFiles (names);
}

TEST (PresetBrowserGeometry, ListHeightLeavesRoomForHeaderActionsAndSeparator)
{
    struct Case { int height, actions, list; };
    const Case cases[] = {
        { 270, 3, 140 },  // five items and three actions at their preferred height
        { 158, 3, 28 },   // one row
        { 159, 3, 29 },   // the smallest list taller than a row
        { 157, 3, 28 },   // too small for a list: still one row high
        { 100, 3, 28 },
        { 512, 3, 382 },  // the tallest the editor opens it
        { 200, 0, 154 },
    };
    for (auto& c : cases)
        EXPECT_EQ (Browser::listHeight (c.height, c.actions), c.list) << c.height << " " << c.actions;

    EXPECT_EQ (Browser::preferredHeight (0, 3), 158);  // the empty state keeps one row
    EXPECT_EQ (Browser::preferredHeight (1, 3), 158);
    EXPECT_EQ (Browser::preferredHeight (5, 3), 270);
    EXPECT_EQ (Browser::listHeight (Browser::preferredHeight (7, 2), 2), 7 * 28);
}

TEST (PresetBrowserGeometry, RowAtAddressesItemsAndActionsOnly)
{
    // List height 100 (y 30 to 129), gap y 130 to 137, actions from y 138, 28 each.
    struct Case { int y, scroll, items, actions, row; };
    const Case cases[] = {
        { 0, 0, 5, 3, -1 },     // header
        { 29, 0, 5, 3, -1 },    // header's last line
        { 30, 0, 5, 3, 0 },
        { 57, 0, 5, 3, 0 },
        { 58, 0, 5, 3, 1 },
        { 129, 0, 5, 3, 3 },    // the list's last line shows part of the fourth item
        { 130, 0, 5, 3, -1 },   // the gap between list and actions
        { 133, 0, 5, 3, -1 },
        { 137, 0, 5, 3, -1 },
        { 138, 0, 5, 3, 5 },    // first action: item count + 0
        { 165, 0, 5, 3, 5 },
        { 166, 0, 5, 3, 6 },
        { 221, 0, 5, 3, 7 },
        { 222, 0, 5, 3, -1 },   // below the last action
        { 30, 40, 5, 3, 1 },    // scrolled by 40: the top line is inside the second item
        { 129, 40, 5, 3, 4 },
        { 100, 0, 2, 3, -1 },   // empty space under a short list
        { 40, 0, 0, 3, -1 },    // the empty-state line is not a row
        { 140, 0, 0, 3, 0 },    // with no items the first action is row 0
        { 140, 0, 5, 0, -1 },   // no actions
    };
    for (auto& c : cases)
        EXPECT_EQ (Browser::rowAt (c.y, 100, c.scroll, c.items, c.actions), c.row) << "y " << c.y << " scroll " << c.scroll;
}

TEST (PresetBrowserGeometry, WheelNeverScrollsPastEitherEnd)
{
    // 20 items in a 140-pixel list: at most 420 pixels of scrolling.
    struct Case { int offset; float delta; int items, list, expected; };
    const Case cases[] = {
        { 0, 1.0f, 20, 140, 0 },        // up at the top stays at the first item
        { 0, -1.0f, 20, 140, 200 },
        { 300, -1.0f, 20, 140, 420 },   // down near the end stops at the last item
        { 420, -0.5f, 20, 140, 420 },
        { 420, 0.25f, 20, 140, 370 },
        { 100, 0.0126f, 20, 140, 97 },  // delta x 200 = 2.52, to the nearest pixel
        { 0, -1.0f, 5, 140, 0 },        // exactly fits: never scrolls
        { 0, -3.0f, 2, 140, 0 },        // fewer items than fit
        { 0, -1.0f, 1, 28, 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ (Browser::scrollAfterWheel (c.offset, c.delta, c.items, c.list), c.expected) << c.offset << " " << c.delta;
}

TEST (PresetBrowserGeometry, CentresTheLastExactMatch)
{
    const auto files = numberedPresets (20);
    EXPECT_EQ (Browser::scrollToCentre (files, "Preset 11", 140), 28 * 10 - 70 + 14);
    EXPECT_EQ (Browser::scrollToCentre (files, "Preset 1", 140), 0);      // near the top: no negative offset
    EXPECT_EQ (Browser::scrollToCentre (files, "Preset 20", 140), 420);   // near the end: the last item at the bottom
    EXPECT_EQ (Browser::scrollToCentre (files, "Preset 11", 141), 28 * 10 - 70 + 14);  // half the list rounded down
    EXPECT_EQ (Browser::scrollToCentre (files, "preset 11", 140), 0);     // case differs: no match
    EXPECT_EQ (Browser::scrollToCentre (files, "", 140), 0);
    EXPECT_EQ (Browser::scrollToCentre (numberedPresets (3), "Preset 3", 140), 0);

    // The same name twice (two extensions): the later one decides.
    auto twice = numberedPresets (20);
    twice.set (2, juce::File ("/presets/Preset 15.keshp"));
    EXPECT_EQ (Browser::scrollToCentre (twice, "Preset 15", 140), 28 * 14 - 70 + 14);
    twice.set (2, juce::File ("/presets/Preset 19.keshp"));
    EXPECT_EQ (Browser::scrollToCentre (twice, "Preset 19", 140), 420);  // the later match, clamped at the end
}

TEST (PresetBrowserGeometry, ScrollThumbOnlyForALongList)
{
    EXPECT_TRUE (Browser::scrollThumb (342, 140, 5, 0).isEmpty());
    EXPECT_TRUE (Browser::scrollThumb (342, 140, 2, 0).isEmpty());

    const auto top = Browser::scrollThumb (342, 140, 20, 0);
    EXPECT_FLOAT_EQ (top.getX(), 336.0f);
    EXPECT_FLOAT_EQ (top.getWidth(), 2.5f);
    EXPECT_FLOAT_EQ (top.getY(), 34.0f);
    EXPECT_FLOAT_EQ (top.getHeight(), 140.0f * 132.0f / 560.0f);

    const auto bottom = Browser::scrollThumb (342, 140, 20, 420);
    EXPECT_FLOAT_EQ (bottom.getBottom(), 30.0f + 140.0f - 4.0f);

    EXPECT_FLOAT_EQ (Browser::scrollThumb (342, 140, 1000, 0).getHeight(), 18.0f);  // never shorter than 18
}

TEST (PresetBrowserGeometry, OnlyPressesOffTheBrowserAndItsAnchorClose)
{
    const juce::Rectangle<int> browser (128, 42, 342, 270), anchor (128, 8, 342, 30);
    struct Case { juce::Point<float> at; bool closes; };
    const Case cases[] = {
        { { 300.0f, 100.0f }, false },   // inside the browser
        { { 128.0f, 42.0f }, false },    // its top-left corner
        { { 469.9f, 311.9f }, false },
        { { 470.0f, 100.0f }, true },    // just right of it
        { { 300.0f, 312.0f }, true },    // just below it
        { { 300.0f, 20.0f }, false },    // on the preset field that opened it
        { { 300.0f, 40.0f }, true },     // the gap between field and browser
        { { 20.0f, 20.0f }, true },
    };
    for (auto& c : cases)
        EXPECT_EQ (Browser::pressCloses (c.at, browser, anchor), c.closes) << c.at.toString();
}

TEST (PresetBrowserFocus, StaysOpenWhileFocusIsInsideItsWindow)
{
    juce::Component window, body, control, browser, browserChild, otherWindow, otherControl;
    window.addAndMakeVisible (body);
    body.addAndMakeVisible (control);
    body.addAndMakeVisible (browser);
    browser.addAndMakeVisible (browserChild);
    otherWindow.addAndMakeVisible (otherControl);

    EXPECT_TRUE (Browser::keepsOpenWithFocusOn (browser, &browser));
    EXPECT_TRUE (Browser::keepsOpenWithFocusOn (browser, &browserChild));
    EXPECT_TRUE (Browser::keepsOpenWithFocusOn (browser, &control));   // e.g. the preset field
    EXPECT_TRUE (Browser::keepsOpenWithFocusOn (browser, &body));
    EXPECT_FALSE (Browser::keepsOpenWithFocusOn (browser, &window));   // the top-level component itself
    EXPECT_FALSE (Browser::keepsOpenWithFocusOn (browser, nullptr));   // the window lost focus
    EXPECT_FALSE (Browser::keepsOpenWithFocusOn (browser, &otherControl));
    EXPECT_FALSE (Browser::keepsOpenWithFocusOn (browser, &otherWindow));
}

// A browser opened in a body, under an anchor, as the editor opens it.
struct OpenBrowser : ::testing::Test
{
    juce::Component body, anchor, other;
    Browser browser;
    juce::StringArray log;

    OpenBrowser()
    {
        body.setBounds (0, 0, 712, 560);
        anchor.setBounds (128, 8, 342, 30);
        other.setBounds (232, 400, 100, 100);  // below the browser
        body.addAndMakeVisible (anchor);
        body.addAndMakeVisible (other);
        fill (presetFiles ({ "Air", "Body", "Crunch", "Drive", "Edge" }), "Crunch");
    }

    void fill (const juce::Array<juce::File>& files, const juce::String& current)
    {
        browser.items = files;
        browser.currentName = current;
        browser.actions.clear();
        for (auto title : { "Save preset...", "Open preset file...", "Show preset folder" })
            browser.actions.add ({ title, [this, title] { log.add (title); } });
        browser.onPick = [this] (const juce::File& f) { log.add (f.getFileNameWithoutExtension()); };
    }

    void open()
    {
        const int h = Browser::preferredHeight (browser.items.size(), browser.actions.size());
        browser.open (body, { 128, 42, 342, std::min (h, 512) }, anchor.getBounds());
    }

    bool isOpen() const { return browser.isVisible() && browser.getParentComponent() == &body && browser.isWatchingMouse(); }

    bool isClosed() const { return ! browser.isVisible() && browser.getParentComponent() == nullptr && ! browser.isWatchingMouse(); }

    void release (float y) { browser.mouseUp (mouseAt (browser, { 100.0f, y })); }

    static void runMessageLoop (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

TEST_F (OpenBrowser, OpensInItsParentAndCentresTheCurrentPreset)
{
    EXPECT_TRUE (isClosed());
    browser.hoverIndex = 3;
    open();
    EXPECT_TRUE (isOpen());
    EXPECT_EQ (browser.anchorBounds, anchor.getBounds());
    EXPECT_EQ (browser.hoverIndex, -1);
    EXPECT_EQ (browser.scrollOffset, 0);  // five items fit

    browser.close();
    fill (numberedPresets (30), "Preset 20");
    open();
    // 512 high: list 382, the 20th item's middle (28 x 19 + 14) in the list's middle.
    EXPECT_EQ (browser.getHeight(), 512);
    EXPECT_EQ (browser.scrollOffset, 28 * 19 - 191 + 14);
}

TEST_F (OpenBrowser, WheelScrollsWithinTheList)
{
    fill (numberedPresets (30), {});
    open();
    const auto wheel = [this] (float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        browser.mouseWheelMove (mouseAt (browser, { 100.0f, 40.0f }), details);
    };
    wheel (-0.5f);
    EXPECT_EQ (browser.scrollOffset, 100);
    EXPECT_EQ (browser.hoverIndex, 3);  // the row now under the pointer
    for (int i = 0; i < 10; ++i)
        wheel (-1.0f);
    EXPECT_EQ (browser.scrollOffset, 30 * 28 - 382);
    wheel (5.0f);
    EXPECT_EQ (browser.scrollOffset, 0);
}

TEST_F (OpenBrowser, ReleaseOnARowClosesBeforeCallingBack)
{
    open();
    bool reopened = false;
    browser.onPick = [&] (const juce::File& f)
    {
        EXPECT_TRUE (isClosed());
        log.add (f.getFileNameWithoutExtension());
        // The callback refills and reopens the browser, as an owner may.
        fill (presetFiles ({ "Fresh" }), "Fresh");
        open();
        reopened = true;
    };
    release (30.0f + 28.0f + 5.0f);
    EXPECT_EQ (log, juce::StringArray ({ "Body" }));
    EXPECT_TRUE (reopened);
    EXPECT_TRUE (isOpen());
    EXPECT_EQ (browser.items.size(), 1);

    browser.actions.set (1, { "Open preset file...", [this]
    {
        EXPECT_TRUE (isClosed());
        log.add ("open");
    } });
    // One item: list 28 (y 30 to 57), actions from y 66.
    release (66.0f + 28.0f + 3.0f);
    EXPECT_EQ (log, juce::StringArray ({ "Body", "open" }));
    EXPECT_TRUE (isClosed());
}

TEST_F (OpenBrowser, ReleaseOnNothingPicksNothingAndStaysOpen)
{
    open();
    release (10.0f);                // header
    release (30.0f + 140.0f + 4.0f);  // the gap between list and actions
    browser.mouseUp (mouseAt (browser, { 400.0f, 40.0f }));  // dragged off to the side
    EXPECT_TRUE (log.isEmpty());
    EXPECT_TRUE (isOpen());

    release (30.0f + 140.0f + 8.0f + 2.0f * 28.0f);  // the third action
    EXPECT_EQ (log, juce::StringArray ({ "Show preset folder" }));
}

TEST_F (OpenBrowser, HoverFollowsTheMouseOverRows)
{
    open();
    browser.mouseMove (mouseAt (browser, { 100.0f, 30.0f + 28.0f * 2.0f + 1.0f }));
    EXPECT_EQ (browser.hoverIndex, 2);
    browser.mouseMove (mouseAt (browser, { 100.0f, 30.0f + 140.0f + 9.0f }));
    EXPECT_EQ (browser.hoverIndex, 5);
    browser.mouseMove (mouseAt (browser, { 100.0f, 15.0f }));
    EXPECT_EQ (browser.hoverIndex, -1);
    browser.mouseMove (mouseAt (browser, { 100.0f, 40.0f }));
    browser.mouseExit (mouseAt (browser, { 100.0f, 40.0f }));
    EXPECT_EQ (browser.hoverIndex, -1);
}

TEST_F (OpenBrowser, OutsidePressClosesAfterThePressIsDelivered)
{
    open();
    browser.handleGlobalPress (mouseAt (other, { 10.0f, 10.0f }));
    EXPECT_TRUE (isOpen());  // posted: the press reaches its own target first
    runMessageLoop();
    EXPECT_TRUE (isClosed());
}

TEST_F (OpenBrowser, PressesOnTheBrowserOrTheAnchorDoNotClose)
{
    open();
    browser.handleGlobalPress (mouseAt (browser, { 100.0f, 40.0f }));
    browser.handleGlobalPress (mouseAt (anchor, { 5.0f, 5.0f }));        // the field toggles the browser itself
    browser.handleGlobalPress (mouseAt (body, { 300.0f, 100.0f }));      // a point under the browser
    runMessageLoop();
    EXPECT_TRUE (isOpen());
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (OpenBrowser, APostedCloseFindsTheBrowserGoneOrAlreadyClosed)
{
    auto owned = std::make_unique<Browser>();
    owned->open (body, { 128, 42, 342, 158 }, anchor.getBounds());
    owned->handleGlobalPress (mouseAt (other, { 1.0f, 1.0f }));
    owned.reset();
    runMessageLoop();  // must not touch the destroyed browser

    open();
    browser.handleGlobalPress (mouseAt (other, { 1.0f, 1.0f }));
    browser.close();
    browser.handleGlobalPress (mouseAt (other, { 1.0f, 1.0f }));  // closed: ignored
    runMessageLoop();
    EXPECT_TRUE (isClosed());
}

TEST_F (OpenBrowser, EscapeClosesOtherKeysPassOn)
{
    open();
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (browser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (isOpen());
    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (isClosed());
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (OpenBrowser, HidingItAnyOtherWayStopsWatchingTheMouse)
{
    open();
    browser.setVisible (false);
    EXPECT_FALSE (browser.isWatchingMouse());
}

TEST_F (OpenBrowser, EmptyListShowsOnlyItsMessageAndKeepsTheActions)
{
    fill ({}, "Init");
    open();
    EXPECT_EQ (browser.getHeight(), 158);
    browser.mouseMove (mouseAt (browser, { 100.0f, 44.0f }));
    EXPECT_EQ (browser.hoverIndex, -1);

    // The message is drawn where the first row would be; the empty-state line never highlights.
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    int lit = 0;
    for (int y = 30; y < 58; ++y)
        for (int x = 16; x < 200; ++x)
            lit += image.getPixelAt (x, y).getBrightness() > 0.25f ? 1 : 0;
    EXPECT_GT (lit, 20);

    release (30.0f + 28.0f + 8.0f + 3.0f);  // the first action
    EXPECT_EQ (log, juce::StringArray ({ "Save preset..." }));
}

TEST_F (OpenBrowser, MarksOnlyTheExactlyNamedPreset)
{
    fill (presetFiles ({ "warm", "Warm", "WARM" }), "Warm");
    open();
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    const auto ledCentre = [&] (int row) { return image.getPixelAt (18, 30 + 28 * row + 14); };
    const auto fill = image.getPixelAt (18, 30 + 2);

    EXPECT_EQ (ledCentre (0), fill);
    EXPECT_NE (ledCentre (1), fill);
    EXPECT_GT (ledCentre (1).getSaturation(), 0.3f);  // the accent LED
    EXPECT_EQ (ledCentre (2), fill);
}

// A row shortens a long name; hovering it shows the whole name as a tooltip (rows shown whole need none).
TEST_F (OpenBrowser, HoveredRowWithAShortenedNameGivesItAsItsTooltip)
{
    const juce::String longName ("Very Long Preset Name For The Mastering Chain With Every Stage Engaged");
    fill (presetFiles ({ "Air", longName }), longName);
    open();
    auto* client = dynamic_cast<juce::TooltipClient*> (&browser);
    ASSERT_NE (client, nullptr);

    struct Case { float y; juce::String tip; };
    for (const auto& c : { Case { 44.0f, {} }, Case { 72.0f, longName }, Case { 20.0f, {} }, Case { 130.0f, {} } })
    {
        browser.mouseMove (mouseAt (browser, { 100.0f, c.y }));
        EXPECT_EQ (client->getTooltip(), c.tip) << "at y " << c.y;
    }
}
} // namespace
