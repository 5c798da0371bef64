/*
 * Tests the look-and-feel's static drawing helpers (knob tick lighting, when a value arc is drawn,
 * knob style constants, tooltip placement and text layout, popup item sizes) by calling them with
 * plain numbers and checking the results. A default-built instance is also checked for its
 * palette, its popup border size, how tooltip bounds grow with its scale field, and a text editor
 * outline drawn without focus.
 */
#include "kesh/ui/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using LF = kesh::ui::LookAndFeel;
constexpr float pi = juce::MathConstants<float>::pi;
// Angles are in radians: the knob sweep runs from 1.25π to 2.75π, and mid (2π) is its centre,
// passed as the centre argument to isTickLit.
constexpr float start = 1.25f * pi, end = 2.75f * pi, mid = 2.0f * pi;

TEST (KnobTicks, LightUpToTheValueOrBetweenCentreAndValue)
{
    // A unipolar knob lights every tick up to the value; a bipolar one lights ticks lying between
    // the centre and the value, so mid - 0.3 is lit for value mid - 0.5 but mid - 0.6 is not.
    // Disabled knobs light none.
    struct Case { float tick, value; bool bipolar, enabled, lit; };
    const Case cases[] = {
        { start, start, false, true, true },          // the first tick is lit at the start
        { start + 0.1f, start, false, true, false },
        { mid, mid + 0.5f, false, true, true },
        { end, mid, false, true, false },
        { mid, mid, true, true, true },               // bipolar: the centre tick at the centre
        { mid - 0.3f, mid - 0.5f, true, true, true }, // left of the centre, inside the sweep
        { mid - 0.6f, mid - 0.5f, true, true, false },
        { mid + 0.4f, mid + 0.5f, true, true, true }, // right of the centre
        { mid - 0.4f, mid + 0.5f, true, true, false },
        { start, end, false, false, false },          // disabled: nothing lit
        { mid, mid, true, false, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (LF::isTickLit (c.tick, c.value, mid, c.bipolar, c.enabled), c.lit) << c.tick << " " << c.value;
}

TEST (KnobArc, IsDrawnOnlyWhenTheSweepIsVisible)
{
    EXPECT_FALSE (LF::drawsValueArc (start, start));
    // Angles 0.0015 apart draw no arc, while 0.003 apart on either side do.
    EXPECT_FALSE (LF::drawsValueArc (mid + 0.0015f, mid));
    EXPECT_TRUE (LF::drawsValueArc (mid + 0.003f, mid));
    EXPECT_TRUE (LF::drawsValueArc (mid - 0.003f, mid));
}

TEST (KnobStyles, SmallAndMainKeepTheirConstants)
{
    EXPECT_EQ (LF::smallKnob.defaultTicks, 11);
    EXPECT_EQ (LF::mainKnob.defaultTicks, 21);
    EXPECT_FLOAT_EQ (LF::mainKnob.arcRadius, 0.84f);
    EXPECT_FLOAT_EQ (LF::smallKnob.minArcThickness, 2.2f);
}

TEST (Tooltip, SitsBelowRightOfThePointerFlipsAboveAndStaysInside)
{
    // The area the tooltip must stay inside, 712 by 560.
    const juce::Rectangle<int> parent (0, 0, 712, 560);
    struct Case { juce::Point<int> mouse; float lw, lh, scale; juce::Rectangle<int> expected; };
    // At scale 1 a 100 by 20 text gives a 126 by 38 box, 14 right of and 22 below the pointer, so
    // (100, 100) puts it at (114, 122). Near the bottom it sits above: 520 - 38 - 12 = 470. Near
    // the right edge x becomes 712 - 126 = 586. At scale 2 the box is 150 by 54.
    const Case cases[] = {
        { { 100, 100 }, 100.0f, 20.0f, 1.0f, { 114, 122, 126, 38 } },
        { { 100, 520 }, 100.0f, 20.0f, 1.0f, { 114, 470, 126, 38 } },   // near the bottom: above the pointer
        { { 700, 100 }, 100.0f, 20.0f, 1.0f, { 586, 122, 126, 38 } },   // near the right: pushed back in
        { { 100, 100 }, 100.0f, 20.0f, 2.0f, { 114, 122, 150, 54 } },   // scaled margins
        { { 100, 100 }, 900.0f, 20.0f, 1.0f, { 0, 122, 712, 38 } },     // wider than the area: cut, left edge wins
        { { 10, 10 }, 100.0f, 700.0f, 1.0f, { 24, 0, 126, 560 } },      // taller than the area: top edge wins
    };
    for (auto& c : cases)
        EXPECT_EQ (LF::placeTooltip (c.mouse, c.lw, c.lh, c.scale, parent), c.expected) << c.mouse.toString();
}

TEST (Tooltip, SizesFromTheLaidOutText)
{
    LF lookAndFeel;
    const auto small = lookAndFeel.getTooltipBounds ("Presets", { 10, 10 }, { 0, 0, 712, 560 });
    lookAndFeel.scale = 2.0f;
    const auto large = lookAndFeel.getTooltipBounds ("Presets", { 10, 10 }, { 0, 0, 712, 560 });
    EXPECT_GT (large.getWidth(), small.getWidth());
    EXPECT_GT (large.getHeight(), small.getHeight());

    // A long text wraps at 340 units rather than growing wider.
    const auto wrapped = LF::layoutTooltip (juce::String::repeatedString ("word ", 80), 1.0f);
    EXPECT_LE (wrapped.getWidth(), 340.0f);
    EXPECT_GT (wrapped.getNumLines(), 3);
}

TEST (PopupMenu, ItemSizes)
{
    // With the flag set the size is 50 by 9. Otherwise the width is 96 for both 40.7 and 40.0, and
    // a height of 20 is raised to 28 while 34 is kept.
    EXPECT_EQ (LF::popupItemSize (true, 30, 0.0f), juce::Point<int> (50, 9));
    EXPECT_EQ (LF::popupItemSize (false, 20, 40.7f), juce::Point<int> (96, 28));
    EXPECT_EQ (LF::popupItemSize (false, 34, 40.0f), juce::Point<int> (96, 34));
}

TEST (LookAndFeel, SetsThePaletteOnJuceParts)
{
    LF lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff141519u);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff17181cu);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x2effffffu);
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xfff3f5ffu);
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 6);
}

TEST (LookAndFeel, TextEditorOutlineOnlyWithFocus)
{
    LF lookAndFeel;
    juce::TextEditor editor;
    editor.setSize (100, 24);
    // The image starts fully transparent, so any outline drawn along the top row would show up as
    // non-zero alpha.
    juce::Image image (juce::Image::ARGB, 100, 24, true);
    juce::Graphics g (image);
    lookAndFeel.drawTextEditorOutline (g, 100, 24, editor);
    // The editor never has focus here, so no pixel of the top row may be drawn; ASSERT stops at
    // the first one that is.
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ (image.getPixelAt (x, 0).getAlpha(), 0);
}
} // namespace
