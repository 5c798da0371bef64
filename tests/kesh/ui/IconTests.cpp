/*
 * Checks the icon set and the icon button. Each value from 0 to iconCount - 1 maps to a non-empty
 * path and values outside that range map to an empty one. Drawing an unknown value paints nothing,
 * and the icon transform fits the 24-unit grid into any area. For IconButton the tests check the
 * order of tint rules, where the icon box sits with and without a caption, and that a flash clears
 * on time even when the button is destroyed first.
 */
#include "kesh/ui/Icon.h"
#include "kesh/ui/IconButton.h"

#include <gtest/gtest.h>

namespace
{
using kesh::ui::Icon;

TEST (Icons, EveryValueHasAShapeAndOthersAreEmpty)
{
    for (int i = 0; i < kesh::ui::iconCount; ++i)
        EXPECT_FALSE (kesh::ui::iconPath ((Icon) i).isEmpty()) << i;
    // iconCount and -1 lie just outside the valid range on each side, so both must give an empty
    // path.
    EXPECT_TRUE (kesh::ui::iconPath ((Icon) kesh::ui::iconCount).isEmpty());
    EXPECT_TRUE (kesh::ui::iconPath ((Icon) -1).isEmpty());

    // Drawing an unknown value leaves the image untouched.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    // The image is created cleared, so any alpha above zero after drawing value 42 would mean
    // something was painted.
    kesh::ui::drawIcon (g, (Icon) 42, { 0.0f, 0.0f, 24.0f, 24.0f }, 1.6f);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (Icons, MenuAndListAreTheSameShape)
{
    EXPECT_EQ (kesh::ui::iconPath (Icon::menu).toString(), kesh::ui::iconPath (Icon::list).toString());
}

TEST (Icons, SitCentredAndScaledByTheSmallerSide)
{
    struct Case { juce::Rectangle<float> area; juce::Rectangle<float> grid; };
    // The grid corners (0,0) and (24,24) are mapped. A 100 x 24 area scales by 1 and starts at
    // (100 - 24) / 2 = 38 across. A 14 x 40 area scales by 14/24 and starts at 5 + (40 - 14) / 2 =
    // 18 down.
    const Case cases[] = {
        { { 0, 0, 24, 24 }, { 0, 0, 24, 24 } },
        { { 10, 20, 48, 48 }, { 10, 20, 48, 48 } },
        { { 0, 0, 100, 24 }, { 38, 0, 24, 24 } },   // wide: keeps its aspect, centred across
        { { 5, 5, 14, 40 }, { 5, 18, 14, 14 } },     // tall: centred down
    };
    for (auto& c : cases)
    {
        const auto t = kesh::ui::iconTransform (c.area);
        float x0 = 0, y0 = 0, x1 = 24, y1 = 24;
        t.transformPoint (x0, y0);
        t.transformPoint (x1, y1);
        EXPECT_FLOAT_EQ (x0, c.grid.getX());
        EXPECT_FLOAT_EQ (y0, c.grid.getY());
        EXPECT_FLOAT_EQ (x1, c.grid.getRight());
        EXPECT_FLOAT_EQ (y1, c.grid.getBottom());
    }
}

TEST (IconButton, PicksTheIconColourByTheFirstRuleThatApplies)
{
    using Tint = kesh::ui::IconButton::Tint;
    struct Case { bool flashing, on, accent, enabled, highlighted; Tint tint; };
    // The rules in order are: flashing beats everything, even disabled; on with accent gives
    // accent, even disabled; on without accent counts as off; disabled then beats highlighted;
    // highlighted comes next; anything else rests.
    const Case cases[] = {
        { true, true, true, false, true, Tint::flashing },
        { false, true, true, false, false, Tint::accent },
        { false, true, false, true, false, Tint::resting },     // no accent: drawn as if off
        { false, true, false, false, true, Tint::disabled },
        { false, false, true, false, true, Tint::disabled },
        { false, false, true, true, true, Tint::highlighted },
        { false, false, true, true, false, Tint::resting },
    };
    for (auto& c : cases)
        EXPECT_EQ (kesh::ui::IconButton::tintFor (c.flashing, c.on, c.accent, c.enabled, c.highlighted), c.tint);
}

TEST (IconButton, IconBoxSitsInTheLeftSquareWithACaptionAndCentredWithout)
{
    struct Case { float w, h; bool caption; juce::Rectangle<float> box; };
    // A 30-high button insets the box 7.2 on every side, leaving 15.6. At 28 wide only 13.6
    // remains across. At 110 wide without a caption the box is centred at (110 - 15.6) / 2 = 47.2.
    // At 4 wide the width stops at zero.
    const Case cases[] = {
        { 30, 30, false, { 7.2f, 7.2f, 15.6f, 15.6f } },
        { 28, 30, false, { 7.2f, 7.2f, 13.6f, 15.6f } },
        { 110, 30, false, { 47.2f, 7.2f, 15.6f, 15.6f } },
        { 110, 30, true, { 7.2f, 7.2f, 15.6f, 15.6f } },
        { 4, 30, false, { 7.2f, 7.2f, 0.0f, 15.6f } },
    };
    for (auto& c : cases)
    {
        const auto box = kesh::ui::IconButton::iconBoxFor (c.w, c.h, c.caption);
        EXPECT_NEAR (box.getX(), c.box.getX(), 1e-4f);
        EXPECT_NEAR (box.getY(), c.box.getY(), 1e-4f);
        EXPECT_NEAR (box.getWidth(), c.box.getWidth(), 1e-4f);
        EXPECT_NEAR (box.getHeight(), c.box.getHeight(), 1e-4f);
    }
}

TEST (IconButton, FlashClearsAfterItsTimeAndSurvivesTheButtonGoing)
{
    kesh::ui::IconButton button ("Copy", Icon::copy);
    button.flash();
    EXPECT_TRUE (button.flashing);
    // The flash is still on after 300 ms and off after 550 ms in all.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (button.flashing);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_FALSE (button.flashing);

    // A button destroyed while its flash is pending is skipped when the time comes.
    auto doomed = std::make_unique<kesh::ui::IconButton> ("Copy", Icon::copy);
    doomed->flash();
    // Two flashes leave two pending clears, and the 500 ms loop lets both fall due after the
    // button has been destroyed.
    doomed->flash();
    doomed.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
}
} // namespace
