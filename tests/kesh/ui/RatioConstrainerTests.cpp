/*
 * Tests AspectConstrainer, which fits a proposed window rectangle to width and height limits and a
 * width-to-height ratio. Which edges are dragged decides which dimension follows the other and
 * which side stays fixed. Its half-to-even rounding helper is checked separately, and so is the
 * instance path, where checkBounds takes its limits from setSizeLimits and setFixedAspectRatio.
 */
#include "GeometryPrinters.h"

#include "kesh/ui/RatioConstrainer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using kesh::ui::AspectConstrainer;
using R = juce::Rectangle<int>;

TEST (AspectConstrainer, BoundsForEdgeAndCornerDrags)
{
    // Limits hold minimum width, maximum width, minimum height, maximum height, then the ratio. A
    // ratio of zero or below only clamps the size.
    const AspectConstrainer::Limits editor { 356, 1424, 280, 1120, 712.0 / 560.0 };
    const AspectConstrainer::Limits wideMinimum { 400, 1424, 280, 1120, 712.0 / 560.0 };
    const AspectConstrainer::Limits two { 0, 100000, 0, 100000, 2.0 };
    const AspectConstrainer::Limits threeHalves { 0, 100000, 0, 100000, 1.5 };
    const AspectConstrainer::Limits noRatio { 356, 1424, 280, 1120, 0.0 };
    const AspectConstrainer::Limits negativeRatio { 356, 1424, 280, 1120, -1.0 };
    const R previous (100, 100, 712, 560); // right edge 812, bottom 660

    struct Case { const char* what; R proposed; const AspectConstrainer::Limits& limits; bool top, left, bottom, right; R expected; };
    // Bottom edge: 700 × 712/560 = 890 wide. Right edge: 900 × 560/712 = 707.9, so 708 high. A
    // corner lets the width lead: 800 gives 629. The left edge clamped to 356 moves x to 812 - 356
    // = 456, so the right edge stays. With no edge dragged the height follows the width: 1000
    // gives 786.5, which rounds to 787. A ratio of 2 turns 101 into 50.5, which rounds to 50, and
    // 103 into 51.5, which rounds to 52.
    const Case cases[] = {
        { "bottom edge: width follows", { 100, 100, 712, 700 }, editor, false, false, true, false, { 100, 100, 890, 700 } },
        { "right edge", { 100, 100, 900, 560 }, editor, false, false, false, true, { 100, 100, 900, 708 } },
        { "corner follows the width", { 100, 100, 800, 600 }, editor, false, false, true, true, { 100, 100, 800, 629 } },
        { "left edge keeps the right", { 50, 100, 762, 560 }, editor, false, true, false, false, { 50, 100, 762, 599 } },
        { "top edge keeps the bottom", { 100, 60, 712, 600 }, editor, true, false, false, false, { 100, 60, 763, 600 } },
        { "top-left corner", { -100, -57, 912, 600 }, editor, true, true, false, false, { -100, -57, 912, 717 } },
        { "below the minimum", { 100, 100, 100, 100 }, editor, false, false, true, true, { 100, 100, 356, 280 } },
        { "minimum width wins", { 100, 100, 100, 100 }, wideMinimum, false, false, true, false, { 100, 100, 400, 315 } },
        { "left edge below the minimum", { 700, 100, 112, 560 }, editor, false, true, false, false, { 456, 100, 356, 280 } },
        { "above the maximum", { 100, 100, 3000, 2000 }, editor, false, false, false, true, { 100, 100, 1424, 1120 } },
        { "no drag at all", { 7, 9, 1000, 10 }, editor, false, false, false, false, { 7, 9, 1000, 787 } },
        { "half to even, down", { 0, 0, 101, 1 }, two, false, false, false, true, { 0, 0, 101, 50 } },
        { "half to even, up", { 0, 0, 103, 1 }, two, false, false, false, true, { 0, 0, 103, 52 } },
        { "width from height, half up", { 0, 0, 1, 101 }, threeHalves, false, false, true, false, { 0, 0, 152, 101 } },
        { "width from height, half down", { 0, 0, 1, 103 }, threeHalves, false, false, true, false, { 0, 0, 154, 103 } },
        { "ratio 0: size only", { 10, 20, 100, 2000 }, noRatio, false, true, false, false, { 10, 20, 356, 1120 } },
        { "ratio below 0: size only", { 10, 20, 2000, 100 }, negativeRatio, true, false, false, false, { 10, 20, 1424, 280 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (AspectConstrainer::constrain (c.proposed, previous, c.limits, c.top, c.left, c.bottom, c.right), c.expected) << c.what;
}

TEST (AspectConstrainer, RoundsHalvesToEven)
{
    EXPECT_EQ (AspectConstrainer::roundHalfEven (0.5), 0);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (1.5), 2);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (2.5), 2);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (2.51), 3);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (-0.5), 0);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (-1.5), -2);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (-2.6), -3);
    // Out-of-range values saturate rather than wrap, and NaN gives 0.
    EXPECT_EQ (AspectConstrainer::roundHalfEven (1e300), std::numeric_limits<int>::max() - 1);
    EXPECT_EQ (AspectConstrainer::roundHalfEven (std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST (AspectConstrainer, UsesTheBaseClassLimitsAndIgnoresTheScreen)
{
    AspectConstrainer constrainer;
    constrainer.setSizeLimits (356, 280, 1424, 1120);
    constrainer.setFixedAspectRatio (712.0 / 560.0);
    // These on-screen amounts would normally pull the window onto the screen, yet x stays at
    // -5000.
    constrainer.setMinimumOnscreenAmounts (1000, 1000, 1000, 1000);

    R bounds (-5000, -5000, 712, 700);
    // Only the bottom edge is dragged, so the width follows: 700 × 712/560 = 890.
    constrainer.checkBounds (bounds, { 0, 0, 712, 560 }, { 0, 0, 800, 600 }, false, false, true, false);
    EXPECT_EQ (bounds, R (-5000, -5000, 890, 700));

    // The default maximum (a billion) times a wide ratio does not overflow.
    AspectConstrainer unlimited;
    unlimited.setFixedAspectRatio (3.0);
    R wide (0, 0, 900, 100);
    // A right-edge drag with ratio 3 sets the height to 900 / 3 = 300.
    unlimited.checkBounds (wide, wide, {}, false, false, false, true);
    EXPECT_EQ (wide, R (0, 0, 900, 300));
}
} // namespace
