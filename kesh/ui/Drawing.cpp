/*
 * Paints the editor's shared surfaces straight onto a juce::Graphics: the grained chassis
 * background, raised plates, sunken insets, LEDs, selected segments and caption labels. Each
 * function sets the context's colour or gradient as it goes and leaves it set, so callers choose
 * their own colour before drawing again. The grain texture is built once on first use and tiled
 * through a FillType whose scale comes from grainScaleFor, so one texel lands on one device pixel.
 * Outlines go through outlineRect so 1-pixel strokes cover whole pixels.
 */
#include "kesh/ui/Drawing.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace kesh::ui
{
namespace
{
juce::Image makeGrain()
{
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    // A fixed seed gives the same grain on every run.
    juce::Random random (1234);
    // Triangular noise around 0.5: light specks above, dark specks below, both barely visible.
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // The mean of two uniform values is triangular on 0..1 and peaks at 0.5, so most
            // pixels are near-transparent; h = 0.8 gives white at alpha 0.3 × 0.045 = 0.0135, the
            // strongest white being 0.0225 and the strongest black 0.03.
            const float h = (random.nextFloat() + random.nextFloat()) * 0.5f;
            const auto pixel = h > 0.5f ? juce::Colours::white.withAlpha ((h - 0.5f) * 0.045f)
                                        : juce::Colours::black.withAlpha ((0.5f - h) * 0.06f);
            image.setPixelAt (x, y, pixel);
        }
    }
    return image;
}
} // namespace

juce::Rectangle<float> outlineRect (juce::Rectangle<float> r) noexcept
{
    // Width and height shrink by one pixel, clamped at zero: (0, 0, 10, 4) becomes (0.5, 0.5, 9,
    // 3), and a 0.5-wide rectangle gets width 0.
    return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                float size, juce::Colour colour, bool upperCase)
{
    // Upper-case text gets wider letter spacing than mixed case.
    g.setFont (font (size, true).withExtraKerningFactor (upperCase ? 0.09f : 0.03f));
    g.setColour (colour);
    // Goes through drawText rather than Graphics::drawText, so marks above small letters stay
    // clear of them.
    drawText (g, upperCase ? text.toUpperCase() : text, area, justification, false);
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> r, float c, juce::Colour fill)
{
    if (r.isEmpty())
        return;

    g.setColour (fill);
    g.fillRoundedRectangle (r, c);

    // The fill above stays set; the clip and colours from here on are undone when this scope ends.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (r, c);
    g.reduceClipRegion (clip);

    // The inner shadow reaches 30% down the well, at most 14 px: a 20 px well gets 6, a 100 px
    // well 14.
    const float shadowDepth = std::min (0.3f * r.getHeight(), 14.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), r.getY(),
                                                       juce::Colours::transparentBlack, r.getY() + shadowDepth));
    g.fillRect (r);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (outlineRect (r), c, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0b));
    // One pixel above the truncated bottom edge, inset by the corner radius on both sides so it
    // stays clear of the rounded corners.
    fillEdgeHighlight (g, r.getX() + c, r.getRight() - c, std::trunc (r.getBottom()) - 1.0f);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float r, bool on, bool soft)
{
    const auto square = juce::Rectangle<float> (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    // An unlit LED is a dark disc with a faint ring; it returns before the halo, so `soft` has no
    // effect here.
    if (! on)
    {
        g.setColour (juce::Colour (0xff08090a));
        g.fillEllipse (square);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.drawEllipse (outlineRect (square), 1.0f);
        return;
    }

    // The radial halo reaches 2.6 radii: a 4 px LED gets a 10.4 px halo in a 20.8 px square.
    const float haloRadius = 2.6f * r;
    g.setGradientFill (juce::ColourGradient (colours::magenta.withAlpha ((juce::uint8) (soft ? 0x1a : 0x52)), centre,
                                             colours::magenta.withAlpha ((juce::uint8) 0), { centre.x + haloRadius, centre.y }, true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * haloRadius, 2.0f * haloRadius).withCentre (centre));

    g.setGradientFill (accentGradient (square.getBottomLeft(), square.getTopRight()));
    g.fillEllipse (square);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    // A small highlight spot sitting a little up and left of the LED's centre.
    g.fillEllipse (square.getX() + 0.47f * r, square.getY() + 0.42f * r, 0.76f * r, 0.76f * r);
}

float grainScaleFor (float physicalPixelScale) noexcept
{
    // The reciprocal maps one texel to one device pixel: scale 2 gives 0.5; scales under 0.25 are
    // clamped, so a texel never spans more than 4 logical pixels.
    return 1.0f / std::max (physicalPixelScale, 0.25f);
}

void drawChassis (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.isEmpty())
        return;

    g.setGradientFill (juce::ColourGradient::vertical (colours::chassisTop, r.getY(), colours::chassisBottom, r.getBottom()));
    g.fillRect (r);

    const float k = grainScaleFor (g.getInternalContext().getPhysicalPixelScaleFactor());
    // The grain goes on as a second pass over the gradient, its own per-pixel alpha leaving the
    // gradient showing through.
    g.setFillType (juce::FillType (grain(), juce::AffineTransform::scale (k, k)));
    g.fillRect (r);
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> r, float c, juce::Colour colour)
{
    if (r.isEmpty())
        return;

    // The shadow is drawn first so the plate covers its inner part; it is offset 4 px down.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 14, { 0, 4 }).drawForRectangle (g, r.toNearestInt());

    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.06f), r.getY(), colour.darker (0.12f), r.getBottom()));
    g.fillRoundedRectangle (r, c);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    // One pixel below the truncated top edge, kept clear of the corners like the inset's bottom
    // highlight.
    fillEdgeHighlight (g, r.getX() + c, r.getRight() - c, std::trunc (r.getY()) + 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawRoundedRectangle (outlineRect (r), c, 1.0f);
}

void fillEdgeHighlight (juce::Graphics& g, float left, float right, float y)
{
    // Draws nothing when the corners meet or cross, as when the corner radius is half the width or
    // more.
    if (right > left)
        g.fillRect (juce::Rectangle<float> (left, y, right - left, 1.0f));
}

void drawSelectedSegment (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient::vertical (colours::segmentTop, area.getY(), colours::segmentBottom, area.getBottom()));
    g.fillRoundedRectangle (area, 3.5f);
}

juce::ColourGradient accentGradient (juce::Point<float> bottomLeft, juce::Point<float> topRight)
{
    return juce::ColourGradient (colours::magenta, bottomLeft, colours::yellow, topRight, false);
}

juce::Image grain()
{
    // A function-local static, so the texture is built on the first call only.
    static const juce::Image image = makeGrain();
    return image;
}
} // namespace kesh::ui
