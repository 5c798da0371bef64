/*
 * Builds the pictograms as open stroked paths on a 24-unit design grid, mostly from polylines,
 * arcs and curves. A few shapes come from shared helpers. iconTransform fits that grid into any
 * area, and drawIcon combines the two, stroking with a width that follows the scale.
 */
#include "kesh/ui/Icon.h"

#include <cmath>

namespace kesh::ui
{
namespace
{
// At least one point is required, because the first is dereferenced before the loop.
void polyline (juce::Path& p, std::initializer_list<juce::Point<float>> points)
{
    auto it = points.begin();
    p.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        p.lineTo (*it);
}

void threeBars (juce::Path& p)
{
    // The bars are 16 units wide at y 7, 12 and 17.
    polyline (p, { { 4, 7 }, { 20, 7 } });
    polyline (p, { { 4, 12 }, { 20, 12 } });
    polyline (p, { { 4, 17 }, { 20, 17 } });
}

void lockBody (juce::Path& p)
{
    // After the body, the path starts the shackle's left leg at (8, 11) and ends at (8, 8); each
    // lock case continues the shackle from there.
    p.addRoundedRectangle (5.0f, 11.0f, 14.0f, 9.5f, 2.0f);
    p.startNewSubPath (8, 11);
    p.lineTo (8, 8);
}

void gear (juce::Path& p)
{
    // There are 32 outline corners in groups of four: the second and third of each group sit on
    // the outer radius, giving 8 teeth.
    constexpr int corners = 32;
    for (int i = 0; i < corners; ++i)
    {
        // Angles run clockwise from the top, offset half a step, so for i = 1 the angle is 0.2945
        // rad and the radius 9.5, placing the corner near (14.76, 2.91).
        const float angle = ((float) i + 0.5f) * juce::MathConstants<float>::twoPi / (float) corners;
        const float radius = (i % 4 == 1 || i % 4 == 2) ? 9.5f : 7.2f;
        const juce::Point<float> corner (12.0f + radius * std::sin (angle), 12.0f - radius * std::cos (angle));
        if (i == 0)
            p.startNewSubPath (corner);
        else
            p.lineTo (corner);
    }
    p.closeSubPath();
    // The hub is a separate subpath, a 6-unit circle around the grid centre.
    p.addEllipse (9, 9, 6, 6);
}
} // namespace

juce::Path iconPath (Icon icon)
{
    juce::Path p;
    switch (icon)
    {
        case Icon::copy:
            // The front sheet is a full rounded square; the sheet behind shows only its left and
            // top edges, joined by a quadratic corner.
            p.addRoundedRectangle (8.0f, 8.0f, 11.5f, 11.5f, 2.0f);
            p.startNewSubPath (5, 15.5f);
            p.lineTo (5, 6.5f);
            p.quadraticTo (5, 4.5f, 7, 4.5f);
            p.lineTo (15.5f, 4.5f);
            break;
        case Icon::previous: polyline (p, { { 14.5f, 6 }, { 8.5f, 12 }, { 14.5f, 18 } }); break;
        case Icon::next: polyline (p, { { 9.5f, 6 }, { 15.5f, 12 }, { 9.5f, 18 } }); break;
        case Icon::power:
            // JUCE measures arc angles clockwise from the top; these two sum to about two pi, so
            // the arc leaves a gap centred at the top for the stem.
            p.addCentredArc (12, 13, 7.5f, 7.5f, 0, 0.6108652f, 5.6723200f, true);
            polyline (p, { { 12, 3.5f }, { 12, 11 } });
            break;
        case Icon::settings: gear (p); break;
        case Icon::expand:
            // Expand places corner brackets at the grid's edges with their corners outward;
            // collapse moves them to 9 and 15 with their corners pointing inward.
            polyline (p, { { 4, 9 }, { 4, 4 }, { 9, 4 } });
            polyline (p, { { 15, 4 }, { 20, 4 }, { 20, 9 } });
            polyline (p, { { 20, 15 }, { 20, 20 }, { 15, 20 } });
            polyline (p, { { 9, 20 }, { 4, 20 }, { 4, 15 } });
            break;
        case Icon::collapse:
            polyline (p, { { 9, 4 }, { 9, 9 }, { 4, 9 } });
            polyline (p, { { 15, 4 }, { 15, 9 }, { 20, 9 } });
            polyline (p, { { 20, 15 }, { 15, 15 }, { 15, 20 } });
            polyline (p, { { 4, 15 }, { 9, 15 }, { 9, 20 } });
            break;
        case Icon::key:
            p.addEllipse (3.5f, 9, 7, 7);
            // The ring is followed by a shaft with a bit that drops at its end and a shorter
            // second tooth at x 17.
            polyline (p, { { 10.5f, 12.5f }, { 20.5f, 12.5f }, { 20.5f, 16 } });
            polyline (p, { { 17, 12.5f }, { 17, 15.5f } });
            break;
        case Icon::menu:
        case Icon::list: threeBars (p); break;
        case Icon::undo:
            polyline (p, { { 9, 5 }, { 4.5f, 9.5f }, { 9, 14 } });
            polyline (p, { { 4.5f, 9.5f }, { 14, 9.5f } });
            // The cubic continues from (14, 9.5), the end of the bar, and curves round to y 19.
            // Redo mirrors this about x 12.
            p.cubicTo (21, 9.5f, 21, 19, 14, 19);
            p.lineTo (9, 19);
            break;
        case Icon::redo:
            polyline (p, { { 15, 5 }, { 19.5f, 9.5f }, { 15, 14 } });
            polyline (p, { { 19.5f, 9.5f }, { 10, 9.5f } });
            p.cubicTo (3, 9.5f, 3, 19, 10, 19);
            p.lineTo (15, 19);
            break;
        case Icon::lockClosed:
            lockBody (p);
            // The closed shackle comes back down into the body at y 11; the open one stops at 6.5,
            // clear of the body.
            p.cubicTo (8, 2.5f, 16, 2.5f, 16, 8);
            p.lineTo (16, 11);
            break;
        case Icon::lockOpen:
            lockBody (p);
            p.cubicTo (8, 2.5f, 16, 2.5f, 16, 6.5f);
            break;
        case Icon::close:
            polyline (p, { { 6, 6 }, { 18, 18 } });
            polyline (p, { { 18, 6 }, { 6, 18 } });
            break;
        case Icon::link:
            p.addRoundedRectangle (2.5f, 9.0f, 10.0f, 6.0f, 3.0f);
            // The two pills overlap by one unit, from x 11.5 to 12.5.
            p.addRoundedRectangle (11.5f, 9.0f, 10.0f, 6.0f, 3.0f);
            break;
        case Icon::plus:
            polyline (p, { { 12, 5 }, { 12, 19 } });
            polyline (p, { { 5, 12 }, { 19, 12 } });
            break;
        case Icon::minus: polyline (p, { { 5, 12 }, { 19, 12 } }); break;
        case Icon::help:
            p.addEllipse (3, 3, 18, 18);
            p.startNewSubPath (9.5f, 9.5f);
            p.cubicTo (9.5f, 6.5f, 14.5f, 6.5f, 14.5f, 9.5f);
            p.cubicTo (14.5f, 11.5f, 12, 11.5f, 12, 14);
            // The dot is a segment 0.2 units long, which rounded caps stroke as a round dot.
            polyline (p, { { 12, 17 }, { 12, 17.2f } });
            break;
        default: break;
    }
    return p;
}

juce::AffineTransform iconTransform (juce::Rectangle<float> area)
{
    // For a 48 x 32 area at the origin, s is 32 / 24 = 1.333. The translation is (24 - 16, 16 -
    // 16) = (8, 0), so the grid lands on x 8 to 40 and y 0 to 32.
    const float s = std::min (area.getWidth(), area.getHeight()) / 24.0f;
    return juce::AffineTransform::scale (s).translated (area.getCentreX() - 12.0f * s, area.getCentreY() - 12.0f * s);
}

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, float strokeWidth)
{
    auto path = iconPath (icon);
    // An empty path, such as an out-of-range icon, draws nothing.
    if (path.isEmpty())
        return;

    const float s = std::min (area.getWidth(), area.getHeight()) / 24.0f;
    path.applyTransform (iconTransform (area));
    // A 16-pixel area gives s = 0.667, which the floor raises to 0.8, so a 1.6 stroke becomes
    // 1.28. Joints are curved and caps rounded.
    g.strokePath (path, juce::PathStrokeType (std::max (s, 0.8f) * strokeWidth, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
} // namespace kesh::ui
