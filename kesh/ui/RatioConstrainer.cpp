/*
 * Fits proposed window bounds to a fixed aspect ratio. checkBounds packs the base class's limits
 * and ratio into a Limits for the static constrain. constrain picks the leading side from the
 * dragged edges, clamps it, derives the other side through roundHalfEven and anchors the far edge
 * of a left or top drag.
 */
#include "kesh/ui/RatioConstrainer.h"

#include <cmath>
#include <limits>

namespace kesh::ui
{
AspectConstrainer::AspectConstrainer() = default;
AspectConstrainer::~AspectConstrainer() = default;

int AspectConstrainer::roundHalfEven (double value) noexcept
{
    // The base class's default maximum times a wide ratio would overflow an int.
    if (! std::isfinite (value))
        return value > 0.0 ? std::numeric_limits<int>::max() : (value < 0.0 ? std::numeric_limits<int>::min() : 0);
    // Clamping to one below the int maximum leaves room for the + 1 further down; NaN has already
    // returned 0.
    value = juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max() - 1.0, value);

    const double below = std::floor (value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return (int) below + 1;
    if (fraction < 0.5)
        return (int) below;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
    return std::fmod (below, 2.0) == 0.0 ? (int) below : (int) below + 1;
}

juce::Rectangle<int> AspectConstrainer::constrain (juce::Rectangle<int> proposed, juce::Rectangle<int> previous, const Limits& limits,
                                                   bool top, bool left, bool bottom, bool right) noexcept
{
    const double a = limits.aspectRatio;

    // Zero, negative and NaN ratios all land here, and each side is clamped on its own.
    if (! (a > 0.0))
    {
        const int w = proposed.getWidth() < limits.minWidth ? limits.minWidth : std::min (proposed.getWidth(), limits.maxWidth);
        const int h = proposed.getHeight() < limits.minHeight ? limits.minHeight : std::min (proposed.getHeight(), limits.maxHeight);
        return proposed.withSize (w, h);
    }

    const bool heightLeads = (top || bottom) && ! (left || right);
    int w = heightLeads ? roundHalfEven (proposed.getHeight() * a) : proposed.getWidth();

    // The width range honours the height limits too: with ratio 2, minWidth 300 and minHeight 200,
    // lo is max(300, 400) = 400.
    const int lo = std::max (limits.minWidth, roundHalfEven (limits.minHeight * a));
    const int hi = std::min (limits.maxWidth, roundHalfEven (limits.maxHeight * a));
    w = w < lo ? lo : std::min (w, hi);

    // Ratio 1.5 and a top drag to height 301 give w = round(451.5) = 452, then h = round(301.33) =
    // 301.
    const int h = roundHalfEven (w / a);
    const int x = left ? previous.getRight() - w : proposed.getX();
    const int y = top ? previous.getBottom() - h : proposed.getY();
    return { x, y, w, h };
}

void AspectConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>&,
                                     bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The base class's screen limits and on-screen amounts are not applied: the host owns the window's position.
    const Limits limits { getMinimumWidth(), getMaximumWidth(), getMinimumHeight(), getMaximumHeight(), getFixedAspectRatio() };
    bounds = constrain (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
}
} // namespace kesh::ui
