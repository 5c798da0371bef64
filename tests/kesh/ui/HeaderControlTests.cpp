/*
 * Drives the header controls, the LED button with its optional menu arrow, the A/B switch and the
 * preset field, in two ways. Static geometry and text functions are checked against tables of
 * sizes and expected answers. The components themselves are built, sized and given callbacks that
 * record each call. Then mouseDown, mouseUp, mouseMove and mouseExit are sent to them directly,
 * and the tests check the recorded calls, hover state and toggle state.
 */
#include "support/SyntheticMouse.h"
#include "support/TextPicture.h"

#include "kesh/ui/ABSwitch.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/PresetField.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using test::mouseAt;

TEST (LedButton, ArrowZoneHitTest)
{
    // Each case gives whether the button has an arrow, the press x, the button's width and height,
    // and whether that x counts as on the arrow; no y is involved.
    struct Case { bool arrow; int x, w, h; bool on; };
    const Case cases[] = {
        { true, 90, 128, 30, false },  // zone starts at 94.15; 4 px of slack reach 90.15
        { true, 91, 128, 30, true },
        { true, 127, 128, 30, true },
        { true, 0, 128, 30, false },
        { false, 127, 128, 30, false }, // no arrow: never on it
        { true, 21, 40, 13, false },    // short: zone 13.8 wide from 25.7
        { true, 22, 40, 13, true },
        { true, 0, 20, 30, true },      // narrower than the zone: all of it is the arrow
        { true, 0, 0, 0, true },
    };
    for (auto& c : cases)
        EXPECT_EQ (kesh::ui::LedButton::isOnArrow (c.arrow, c.x, c.w, c.h), c.on) << c.x << " in " << c.w << " x " << c.h;
}

TEST (LedButton, CaptionKeepsARightMarginOrEndsBeforeTheArrow)
{
    const auto plain = kesh::ui::LedButton::captionArea (128, 30, false);
    // For 128 x 30 the right edge is 127.5 - 0.35 * 29 = 117.35 and the left edge is 14.5 + 8.4 +
    // 4.5 = 27.4.
    EXPECT_FLOAT_EQ (plain.getRight(), 127.5f - 0.35f * 29.0f);
    EXPECT_FLOAT_EQ (plain.getX(), 14.5f + 8.4f + 4.5f);

    const auto withArrow = kesh::ui::LedButton::captionArea (128, 30, true);
    // With an arrow the caption stops 2 px before the arrow zone, so for 128 x 30 it ends at 94.15
    // - 2 = 92.15 while its left edge stays the same.
    EXPECT_FLOAT_EQ (withArrow.getRight(), kesh::ui::LedButton::arrowZoneStart (128, 30) - 2.0f);
    EXPECT_FLOAT_EQ (withArrow.getX(), plain.getX());

    // Too narrow for a caption: empty, never negative.
    EXPECT_FLOAT_EQ (kesh::ui::LedButton::captionArea (20, 30, true).getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (kesh::ui::LedButton::captionArea (20, 30, false).getWidth(), 0.0f);
}

TEST (LedButton, PressRecordsWhetherItLandedOnTheArrowAndOnlyClicks)
{
    kesh::ui::LedButton button ("Clip");
    button.setBounds (0, 0, 128, 30);
    button.setVisible (true);
    button.hasMenuArrow = true;

    std::vector<bool> seen;
    // The callback reads pressedOnArrow at click time, so each entry is what the button recorded
    // for the press that produced that click.
    button.onClick = [&] { seen.push_back (button.pressedOnArrow); };

    // Button's own handlers are protected; through the Component face they are public.
    auto click = [&] (float x)
    {
        juce::Component& c = button;
        c.mouseDown (mouseAt (button, x, 15.0f));
        c.mouseUp (mouseAt (button, x, 15.0f));
    };
    // 110 lies past the 91 where the arrow zone is hit for 128 x 30, and 20 lies well before it;
    // once the arrow is turned off the same 110 records false.
    click (110.0f);
    click (20.0f);
    button.hasMenuArrow = false;
    click (110.0f);

    EXPECT_EQ (seen, (std::vector<bool> { true, false, false }));
    EXPECT_FALSE (button.getToggleState()); // the owner sets the state, a click does not
    EXPECT_EQ (button.getButtonText(), "Clip");
}

TEST (LedButton, HoverOverTheArrowIsTracked)
{
    kesh::ui::LedButton button ("Clip");
    button.setBounds (0, 0, 128, 30);
    button.hasMenuArrow = true;
    button.mouseMove (mouseAt (button, 120.0f, 10.0f, {}));
    EXPECT_TRUE (button.arrowHover);
    button.mouseMove (mouseAt (button, 40.0f, 10.0f, {}));
    EXPECT_FALSE (button.arrowHover);
    button.mouseMove (mouseAt (button, 120.0f, 10.0f, {}));
    // Leaving the button clears the hover flag even though the last move was over the arrow.
    button.mouseExit (mouseAt (button, 130.0f, 10.0f, {}));
    EXPECT_FALSE (button.arrowHover);
}

TEST (ABSwitch, EachClickFlipsAndReports)
{
    kesh::ui::ABSwitch ab;
    ab.setSize (78, 30);
    std::vector<bool> reported;
    ab.onChange = [&] (bool b) { reported.push_back (b); };

    // Only presses are sent here, with no mouseUp; each one flips isB and passes the new state to
    // onChange.
    ab.mouseDown (mouseAt (ab, 10.0f, 10.0f));
    EXPECT_TRUE (ab.isB);
    ab.mouseDown (mouseAt (ab, 60.0f, 10.0f)); // where the press lands does not matter
    EXPECT_FALSE (ab.isB);
    EXPECT_EQ (reported, (std::vector<bool> { true, false }));

    kesh::ui::ABSwitch silent; // no callback: still flips
    silent.mouseDown (mouseAt (silent, 1.0f, 1.0f));
    EXPECT_TRUE (silent.isB);
}

TEST (PresetField, ZonesSideZonesWinOverTheMiddle)
{
    using Z = kesh::ui::PresetField::Zone;
    struct Case { int x, y, w, h; Z zone; };
    // At 342 wide the left zone covers x 0 to 29 and the right zone x 312 to 341; a y outside 0 to
    // 29 or an x past the edge gives middle. At 50 wide the 30 px side zones overlap, and x 25 and
    // 29 still go left while 30 goes right.
    const Case cases[] = {
        { 0, 15, 342, 30, Z::left },
        { 29, 15, 342, 30, Z::left },
        { 30, 15, 342, 30, Z::middle },
        { 311, 15, 342, 30, Z::middle },
        { 312, 15, 342, 30, Z::right },
        { 341, 15, 342, 30, Z::right },
        { 10, 30, 342, 30, Z::middle },  // below the field
        { 10, -1, 342, 30, Z::middle },
        { 342, 15, 342, 30, Z::middle }, // past the right edge
        { 25, 5, 50, 30, Z::left },      // narrow: the zones overlap, left wins
        { 29, 5, 50, 30, Z::left },
        { 30, 5, 50, 30, Z::right },
        { 19, 5, 20, 30, Z::left },      // narrower than a zone: all left
    };
    for (auto& c : cases)
        EXPECT_EQ (kesh::ui::PresetField::zoneAt (c.x, c.y, c.w, c.h), c.zone) << c.x << "," << c.y << " in " << c.w;
}

TEST (PresetField, PressesReachTheirZonesCallbacks)
{
    kesh::ui::PresetField field;
    field.setSize (50, 30);
    juce::StringArray calls;
    field.onPrev = [&] { calls.add ("prev"); };
    field.onNext = [&] { calls.add ("next"); };
    field.onOpen = [&] { calls.add ("open"); };

    // At 50 wide, 25 falls in the left zone (prev) and 40 in the right zone (next); after widening
    // to 342, 170 is in the middle (open).
    field.mouseDown (mouseAt (field, 25.0f, 10.0f));
    field.mouseDown (mouseAt (field, 40.0f, 10.0f));
    field.setSize (342, 30);
    field.mouseDown (mouseAt (field, 170.0f, 10.0f));
    EXPECT_EQ (calls, (juce::StringArray { "prev", "next", "open" }));

    field.mouseMove (mouseAt (field, 335.0f, 10.0f, {}));
    EXPECT_EQ (field.hoverZone, kesh::ui::PresetField::right);
    field.mouseExit (mouseAt (field, 400.0f, 10.0f, {}));
    EXPECT_EQ (field.hoverZone, kesh::ui::PresetField::none);

    kesh::ui::PresetField empty; // no callbacks: presses are harmless
    empty.setSize (342, 30);
    // Callbacks left unset must not be called or fail when their zones are pressed.
    empty.mouseDown (mouseAt (empty, 5.0f, 5.0f));
    empty.mouseDown (mouseAt (empty, 170.0f, 5.0f));
}

const juce::String longName ("Very Long Preset Name For The Mastering Chain With Every Stage Engaged");

// A long name is shortened, never the " *": a changed preset must not look saved.
TEST (PresetField, LongNamesKeepTheModifiedMark)
{
    // Both scales are rendered so the check does not depend on pixel density; the snapshot must
    // change once the mark is added.
    for (float scale : { 1.0f, 2.0f })
    {
        kesh::ui::PresetField field;
        field.setSize (342, 30);
        field.displayName = longName;
        const auto ink = [&] { return test::inkOf (field.createComponentSnapshot (field.getLocalBounds(), true, scale)); };
        const int saved = ink();
        field.modified = true;
        EXPECT_NE (ink(), saved) << "at scale " << scale;
    }

    // The rule: the whole text when it fits, else a start of the name, dots, and the mark whole.
    const auto font = kesh::ui::font (13.5f, false);
    const auto mixed = juce::String::fromUTF8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e \xe6\x97\xa5\xe6\x9c\xac Mastering Bus");
    for (const auto& name : { juce::String ("Warm Bus Glue"), longName, mixed })
        for (bool modified : { false, true })
            for (float width : { 236.0f, 90.0f })
            {
                const auto shown = kesh::ui::PresetField::shownName (name, modified, font, width);
                SCOPED_TRACE (shown);
                const juce::String mark = modified ? " *" : "";
                // The mark ends the text exactly once; when the preset is unmodified the mark is
                // empty and the text must not end in " *".
                EXPECT_TRUE (shown.endsWith (mark) && ! shown.dropLastCharacters (mark.length()).endsWith (" *"));
                EXPECT_LE (font.getStringWidthFloat (shown), width);
                if (font.getStringWidthFloat (name + mark) <= width)
                    EXPECT_EQ (shown, name + mark);
                else
                    EXPECT_TRUE (name.startsWith (shown.dropLastCharacters (mark.length() + 3).trimEnd())
                                 && shown.dropLastCharacters (mark.length()).endsWith ("..."));
            }
}

// Dividers appear from a height of 14 up; at 13 or below, zero included, none are drawn.
TEST (PresetField, DividersOnlyAboveThirteenPixels)
{
    EXPECT_FALSE (kesh::ui::PresetField::drawsDividers (0));
    EXPECT_FALSE (kesh::ui::PresetField::drawsDividers (13));
    EXPECT_TRUE (kesh::ui::PresetField::drawsDividers (14));
    EXPECT_TRUE (kesh::ui::PresetField::drawsDividers (30));
}
} // namespace
