#include "kesh/ui/Drawing.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Fonts.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace kesh::ui
{
namespace
{
juce::Image makeGrain()
{
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random (1234);
    // Triangular noise around 0.5: light specks above, dark specks below, both barely visible.
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const float h = (random.nextFloat() + random.nextFloat()) * 0.5f;
            const auto pixel = h > 0.5f ? juce::Colours::white.withAlpha ((h - 0.5f) * 0.045f)
                                        : juce::Colours::black.withAlpha ((0.5f - h) * 0.06f);
            image.setPixelAt (x, y, pixel);
        }
    }
    return image;
}

// Where `v` lands on the device pixel grid of a context of that pixel scale. The context's origin is taken to
// sit on a whole device pixel, as it does in a panel's cached painting and, near enough, for its children.
float onPixel (float v, float physicalPixelScale) noexcept
{
    return std::round (v * physicalPixelScale) / physicalPixelScale;
}

// The closed outlines of a path, one path each.
juce::Array<juce::Path> outlinesOf (const juce::Path& path)
{
    juce::Array<juce::Path> outlines;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || outlines.isEmpty())
            outlines.add ({});
        auto& o = outlines.getReference (outlines.size() - 1);
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                o.startNewSubPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                o.lineTo (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                o.quadraticTo (it.x1, it.y1, it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                o.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath:
                o.closeSubPath();
                break;
        }
    }
    return outlines;
}

// The ink of a path per device column, as the renderer would cover it.
struct ColumnInk
{
    int left = 0;
    std::vector<int> columns;

    void setEdgeTableYPos (int) noexcept {}
    void handleEdgeTablePixel (int x, int alpha) noexcept { columns[(size_t) (x - left)] += alpha; }
    void handleEdgeTablePixelFull (int x) noexcept { handleEdgeTablePixel (x, 255); }
    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        for (int i = 0; i < width; ++i)
            handleEdgeTablePixel (x + i, alpha);
    }
};

// How sharp a glyph draws with its outline moved by `dx` device pixels: the ink is the same at any phase, and the
// sum of squares grows as it gathers into fewer columns (a thin stem in one column rather than across two).
double sharpness (const juce::Path& glyph, float dx, float pixelScale)
{
    const auto toDevice = juce::AffineTransform::scale (pixelScale).translated (dx, 0.0f);
    const auto bounds = glyph.getBoundsTransformed (toDevice).getSmallestIntegerContainer().expanded (1);
    ColumnInk ink { bounds.getX(), std::vector<int> ((size_t) bounds.getWidth(), 0) };
    juce::EdgeTable (bounds, glyph, toDevice).iterate (ink);
    double sum = 0.0;
    for (int c : ink.columns)
        sum += (double) c * (double) c;
    return sum;
}

// Where, within a device pixel, the glyph's outline best starts: the first of the sharpest of sixteen phases.
float sharpestPhase (const juce::Path& glyph, float pixelScale)
{
    const float left = glyph.getBounds().getX() * pixelScale;
    constexpr int phases = 16;
    float best = 0.0f;
    double bestSharpness = -1.0;
    for (int k = 0; k < phases; ++k)
    {
        const float phase = (float) k / (float) phases;
        const double s = sharpness (glyph, std::floor (left) + phase - left, pixelScale);
        if (s > bestSharpness)
            std::tie (best, bestSharpness) = std::make_pair (phase, s);
    }
    return best;
}

// How far each glyph moves sideways, in units: each to its sharpest phase, at the whole-pixel distance from its
// neighbour nearest to the one they were laid out at, so the text draws the same wherever it lands. The glyph at
// the justified edge moves least.
std::vector<float> columnShifts (const juce::Array<juce::Path>& glyphOutlines, bool anchorLast, float pixelScale)
{
    std::vector<float> shifts ((size_t) glyphOutlines.size(), 0.0f);
    std::vector<int> inked;
    for (int i = 0; i < glyphOutlines.size(); ++i)
        if (! glyphOutlines[i].isEmpty())
            inked.push_back (i);
    if (anchorLast)
        std::reverse (inked.begin(), inked.end());

    auto left = [&] (int i) { return glyphOutlines[i].getBounds().getX() * pixelScale; };
    float moved = 0.0f; // how far the glyph before has moved, in device pixels
    for (int i : inked)
    {
        const float wanted = left (i) + moved;
        const float phase = sharpestPhase (glyphOutlines[i], pixelScale);
        const float placed = phase + std::round (wanted - phase);
        moved = placed - left (i);
        shifts[(size_t) i] = moved / pixelScale;
    }
    return shifts;
}

// A glyph with its outlines that lie wholly above the x-height (the dot of an i) moved together to the nearest
// whole device row that leaves at least one clear row above the x-height.
juce::Path withDotsApart (const juce::Path& glyph, float xHeightLine, float pixelScale)
{
    juce::Path body, dots;
    for (auto& outline : outlinesOf (glyph))
        (outline.getBounds().getBottom() < xHeightLine ? dots : body).addPath (outline);
    if (dots.isEmpty())
        return glyph;

    const float bottom = dots.getBounds().getBottom();
    const float clearRow = 1.0f / pixelScale;
    const float lift = std::min (onPixel (bottom, pixelScale), xHeightLine - clearRow) - bottom;
    body.addPath (dots, juce::AffineTransform::translation (0.0f, lift));
    return body;
}
} // namespace

juce::Rectangle<float> outlineRect (juce::Rectangle<float> r) noexcept
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                float size, juce::Colour colour, bool upperCase)
{
    g.setFont (font (size, true).withExtraKerningFactor (upperCase ? 0.09f : 0.03f));
    g.setColour (colour);
    g.drawText (upperCase ? text.toUpperCase() : text, area, justification, false);
}

void drawTextOnPixelGrid (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification, bool useEllipsis)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto font = g.getCurrentFont();
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipsis);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    if (glyphs.getNumGlyphs() == 0)
        return;

    const float pixelScale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    juce::GlyphArrangement x;
    x.addLineOfText (font, "x", 0.0f, 0.0f);
    juce::Path xOutline;
    x.createPath (xOutline);
    const float laidOutXHeight = glyphs.getGlyph (0).getBaselineY() + xOutline.getBounds().getY();
    const float xHeightLine = onPixel (laidOutXHeight, pixelScale);
    glyphs.moveRangeOfGlyphs (0, -1, 0.0f, xHeightLine - laidOutXHeight);

    juce::Array<juce::Path> outlines;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path glyph;
        glyphs.getGlyph (i).createPath (glyph);
        outlines.add (withDotsApart (glyph, xHeightLine, pixelScale));
    }
    const auto shifts = columnShifts (outlines, justification.testFlags (juce::Justification::right), pixelScale);

    juce::Path outline;
    for (int i = 0; i < outlines.size(); ++i)
        outline.addPath (outlines[i], juce::AffineTransform::translation (shifts[(size_t) i], 0.0f));
    g.fillPath (outline);
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> r, float c, juce::Colour fill)
{
    if (r.isEmpty())
        return;

    g.setColour (fill);
    g.fillRoundedRectangle (r, c);

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (r, c);
    g.reduceClipRegion (clip);

    const float shadowDepth = std::min (0.3f * r.getHeight(), 14.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), r.getY(),
                                                       juce::Colours::transparentBlack, r.getY() + shadowDepth));
    g.fillRect (r);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (outlineRect (r), c, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0b));
    fillEdgeHighlight (g, r.getX() + c, r.getRight() - c, std::trunc (r.getBottom()) - 1.0f);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float r, bool on, bool soft)
{
    const auto square = juce::Rectangle<float> (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    if (! on)
    {
        g.setColour (juce::Colour (0xff08090a));
        g.fillEllipse (square);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.drawEllipse (outlineRect (square), 1.0f);
        return;
    }

    const float haloRadius = 2.6f * r;
    g.setGradientFill (juce::ColourGradient (colours::magenta.withAlpha ((juce::uint8) (soft ? 0x1a : 0x52)), centre,
                                             colours::magenta.withAlpha ((juce::uint8) 0), { centre.x + haloRadius, centre.y }, true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * haloRadius, 2.0f * haloRadius).withCentre (centre));

    g.setGradientFill (accentGradient (square.getBottomLeft(), square.getTopRight()));
    g.fillEllipse (square);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (square.getX() + 0.47f * r, square.getY() + 0.42f * r, 0.76f * r, 0.76f * r);
}

float grainScaleFor (float physicalPixelScale) noexcept
{
    return 1.0f / std::max (physicalPixelScale, 0.25f);
}

void drawChassis (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.isEmpty())
        return;

    g.setGradientFill (juce::ColourGradient::vertical (colours::chassisTop, r.getY(), colours::chassisBottom, r.getBottom()));
    g.fillRect (r);

    const float k = grainScaleFor (g.getInternalContext().getPhysicalPixelScaleFactor());
    g.setFillType (juce::FillType (grain(), juce::AffineTransform::scale (k, k)));
    g.fillRect (r);
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> r, float c, juce::Colour colour)
{
    if (r.isEmpty())
        return;

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 14, { 0, 4 }).drawForRectangle (g, r.toNearestInt());

    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.06f), r.getY(), colour.darker (0.12f), r.getBottom()));
    g.fillRoundedRectangle (r, c);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    fillEdgeHighlight (g, r.getX() + c, r.getRight() - c, std::trunc (r.getY()) + 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawRoundedRectangle (outlineRect (r), c, 1.0f);
}

void fillEdgeHighlight (juce::Graphics& g, float left, float right, float y)
{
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
    static const juce::Image image = makeGrain();
    return image;
}
} // namespace kesh::ui
