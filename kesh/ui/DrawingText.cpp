#include "kesh/ui/Drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace kesh::ui
{
namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using SoftwareContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareState>;

// JUCE keeps a software context's state (its transform, clip and fill) in a protected stack; naming the member
// through a derived class gives a pointer to it that any such context can be read through.
struct SoftwareContextStates : SoftwareContext
{
    using SoftwareContext::stack;
};

// The state of JUCE's software renderer (every window on Linux, every image) while it is upright with the same
// scale both ways; nothing for other renderers. Its transform tells where user space lands on device pixels: a
// child's origin at 125 % lies between pixels, so the scale alone does not.
SoftwareState* uprightSoftwareStateOf (juce::Graphics& g)
{
    auto* context = dynamic_cast<SoftwareContext*> (&g.getInternalContext());
    if (context == nullptr)
        return nullptr;
    auto* state = (context->*(&SoftwareContextStates::stack)).operator->();
    const auto t = state->transform.getTransform();
    const bool upright = t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && std::abs (t.mat00 - t.mat11) <= 1.0e-4f * t.mat11;
    return upright ? state : nullptr;
}

// The whole number nearest to v, a tie (or what float error leaves of one) going down, so the same text lands the
// same way at any whole-pixel offset.
float nearestWhole (float v) noexcept
{
    return std::floor (v + 0.5f - 1.0f / 1024.0f);
}

// The top of the device row that `y` lies in, a `y` that float error has left just short of a row's top counting
// as on it.
float wholeRowAtOrAbove (float y) noexcept
{
    return std::floor (y + 1.0f / 1024.0f);
}

// Where text in the context's font goes through the glyphs' outlines here, the software state to draw it with;
// underlined text is left to JUCE, which draws the line.
SoftwareState* textStateOf (juce::Graphics& g)
{
    return g.getCurrentFont().isUnderlined() ? nullptr : uprightSoftwareStateOf (g);
}

// How far above the baseline a font's small letters reach, in units of its height.
float xHeightOf (const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return 0.0f;
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("x", numbers, offsets);
    juce::Path x;
    if (numbers.isEmpty() || ! typeface->getOutlineForGlyph (numbers[0], x))
        return 0.0f;
    return -x.getBounds().getY();
}

// What the drawing needs of a font's face: how high its small letters reach (a fraction of the font's height),
// and whether the renderer puts its glyphs on whole pixel columns.
struct Face
{
    float xHeight;
    bool hinted;
};

Face faceOf (const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();
    return { xHeightOf (font), typeface != nullptr && typeface->isHinted() };
}

// One glyph to draw, in user space: its outline where JUCE lays it out, the start of its baseline, its font height
// and its face.
struct Glyph
{
    juce::Path outline;
    juce::Point<float> origin;
    float height;
    Face face;
};

std::vector<Glyph> glyphsOf (const juce::GlyphArrangement& arrangement, Face face)
{
    std::vector<Glyph> glyphs;
    for (auto& pg : arrangement)
    {
        if (pg.isWhitespace())
            continue;
        juce::Path outline;
        pg.createPath (outline);
        glyphs.push_back ({ std::move (outline), { pg.getLeft(), pg.getBaselineY() }, pg.getBottom() - pg.getTop(), face });
    }
    return glyphs;
}

// A glyph as the software renderer draws it: its outline in device pixels about its origin, which lies on the device
// at `at` (the baseline on the nearest whole row, and a hinted face's glyph on the nearest whole column, as JUCE
// puts them).
struct DeviceGlyph
{
    juce::Path outline;
    juce::Point<float> at;
    float xHeightLine; // where the tops of its small letters lie, about the origin
    float fontHeight;
};

DeviceGlyph onDevice (const Glyph& glyph, const juce::AffineTransform& toDevice)
{
    const auto origin = glyph.origin.transformedBy (toDevice);
    const float height = glyph.height * toDevice.mat11;
    const float x = glyph.face.hinted ? std::floor (origin.x + 0.5f) : origin.x;
    DeviceGlyph d { glyph.outline, { x, (float) juce::roundToInt (origin.y) }, -glyph.face.xHeight * height, height };
    d.outline.applyTransform (toDevice.translated (-origin));
    return d;
}

// Fills a device-pixel outline placed at `at` as JUCE fills a glyph there (light text a little bolder).
void fillGlyph (SoftwareState& state, const juce::Path& outline, juce::Point<float> at)
{
    if (outline.isEmpty())
        return;
    const juce::EdgeTable table (outline.getBounds().getSmallestIntegerContainer().expanded (1, 0), outline, {});
    state.fillEdgeTable (table, at.x, (int) at.y);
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

// Marks of small letters (the dot of an i or j, an accent) move up, never more than the little it takes, until a
// whole clear device row lies between each and its letter: at small sizes that gap is about a pixel and, landing
// across two rows, fills in. A mark is a narrow piece of the glyph wholly above the x-height, over a piece whose top
// is at the x-height; strokes of other scripts stay as they are. `toNearestRow` also settles a mark that is
// already clear on its nearest whole row (crisper, for short labels). Glyphs without marks come back as they were.
juce::Path withMarksApart (const juce::Path& glyph, float xHeightLine, float fontHeight, bool toNearestRow)
{
    const auto outlines = outlinesOf (glyph);
    std::vector<juce::Rectangle<float>> bounds;
    for (auto& o : outlines)
        bounds.push_back (o.getBounds());
    const auto isMark = [&] (size_t i) { return bounds[i].getBottom() < xHeightLine && bounds[i].getWidth() <= 0.4f * fontHeight; };
    const auto isLetterUnder = [&] (size_t j, size_t mark)
    {
        return j != mark && bounds[j].getBottom() >= xHeightLine && std::abs (bounds[j].getY() - xHeightLine) <= 1.0f
               && bounds[j].getX() < bounds[mark].getRight() && bounds[mark].getX() < bounds[j].getRight();
    };

    juce::Path result;
    for (size_t i = 0; i < bounds.size(); ++i)
    {
        float below = std::numeric_limits<float>::max(); // the top of the letter under the mark
        if (isMark (i))
            for (size_t j = 0; j < bounds.size(); ++j)
                if (isLetterUnder (j, i))
                    below = std::min (below, bounds[j].getY());

        float lift = 0.0f;
        const float bottom = bounds[i].getBottom();
        if (below != std::numeric_limits<float>::max())
        {
            const float highest = wholeRowAtOrAbove (below) - 1.0f; // the lowest bottom that keeps a clear row
            lift = bottom - (toNearestRow ? std::min (nearestWhole (bottom), highest) : std::min (bottom, highest));
            constexpr float mostLift = 1.5f; // a dot or an accent needs about a pixel at most; never pull a glyph apart
            lift = std::min (lift, mostLift);
        }
        result.addPath (outlines.getReference ((int) i), juce::AffineTransform::translation (0.0f, -lift));
    }
    return result;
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

// How sharp a device-pixel glyph draws moved by `dx`: the ink is the same at any phase, and the sum of squares
// grows as it gathers into fewer columns (a thin stem in one column rather than across two).
double sharpness (const juce::Path& glyph, float dx)
{
    const auto moved = juce::AffineTransform::translation (dx, 0.0f);
    const auto bounds = glyph.getBoundsTransformed (moved).getSmallestIntegerContainer().expanded (1);
    ColumnInk ink { bounds.getX(), std::vector<int> ((size_t) bounds.getWidth(), 0) };
    juce::EdgeTable (bounds, glyph, moved).iterate (ink);
    double sum = 0.0;
    for (int c : ink.columns)
        sum += (double) c * (double) c;
    return sum;
}

// Where, within a device pixel, the glyph's outline best starts: the first of the sharpest of sixteen phases.
float sharpestPhase (const juce::Path& glyph)
{
    const float left = glyph.getBounds().getX();
    constexpr int phases = 16;
    float best = 0.0f;
    double bestSharpness = -1.0;
    for (int k = 0; k < phases; ++k)
    {
        const float phase = (float) k / (float) phases;
        const double s = sharpness (glyph, std::floor (left) + phase - left);
        if (s > bestSharpness)
            std::tie (best, bestSharpness) = std::make_pair (phase, s);
    }
    return best;
}

// How far each device-pixel glyph moves sideways: each to its sharpest phase, at the whole-pixel distance from its
// neighbour nearest to the one they were laid out at, so the text draws the same wherever it lands; one pixel
// further where that would leave no clear column between two glyphs that the layout keeps a pixel apart. The glyph
// at the justified edge moves least.
std::vector<float> columnShifts (const std::vector<juce::Path>& glyphs, bool anchorLast)
{
    std::vector<float> shifts (glyphs.size(), 0.0f);
    std::vector<size_t> inked;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (! glyphs[i].isEmpty())
            inked.push_back (i);
    if (anchorLast)
        std::reverse (inked.begin(), inked.end());

    const float away = anchorLast ? -1.0f : 1.0f; // where the next glyph lies
    juce::Rectangle<float> before;                 // the glyph placed before, where it was laid out
    float moved = 0.0f;                            // and how far it moved
    for (size_t i : inked)
    {
        const auto laidOut = glyphs[i].getBounds();
        const float phase = sharpestPhase (glyphs[i]);
        float shift = phase + nearestWhole (laidOut.getX() + moved - phase) - laidOut.getX();
        if (! before.isEmpty())
        {
            // The two inks' facing edges, first the one nearer the justified edge.
            const auto [near, far] = anchorLast ? std::make_pair (-(before.getX() + moved), -(laidOut.getRight() + shift))
                                                : std::make_pair (before.getRight() + moved, laidOut.getX() + shift);
            const float laidOutGap = anchorLast ? before.getX() - laidOut.getRight() : laidOut.getX() - before.getRight();
            if (laidOutGap >= 1.0f && std::floor (far) - std::ceil (near) < 1.0f)
                shift += away;
        }
        std::tie (before, moved) = std::make_pair (laidOut, shift);
        shifts[i] = shift;
    }
    return shifts;
}

// Glyphs as JUCE's software renderer draws them, with each mark a clear row above its letter.
void drawKeepingMarksApart (SoftwareState& state, const std::vector<Glyph>& glyphs)
{
    const auto toDevice = state.transform.getTransform();
    for (auto& glyph : glyphs)
    {
        const auto d = onDevice (glyph, toDevice);
        fillGlyph (state, withMarksApart (d.outline, d.xHeightLine, d.fontHeight, false), d.at);
    }
}

juce::GlyphArrangement lineOfText (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                   juce::Justification justification, bool useEllipsis)
{
    // As Graphics::drawText lays it out.
    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipsis);
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               justification);
    return arrangement;
}
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsis)
{
    auto* state = textStateOf (g);
    if (state == nullptr)
        g.drawText (text, area, justification, useEllipsis);
    else if (text.isNotEmpty() && g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        drawKeepingMarksApart (*state, glyphsOf (lineOfText (g.getCurrentFont(), text, area, justification, useEllipsis),
                                                 faceOf (g.getCurrentFont())));
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                     int maximumLines, float minimumHorizontalScale)
{
    auto* state = textStateOf (g);
    if (state == nullptr)
    {
        g.drawFittedText (text, area, justification, maximumLines, minimumHorizontalScale);
        return;
    }
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    // As Graphics::drawFittedText lays it out.
    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                               (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
    drawKeepingMarksApart (*state, glyphsOf (arrangement, faceOf (g.getCurrentFont())));
}

void drawTextLayout (juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, juce::Justification justification)
{
    const bool underlined = std::any_of (layout.begin(), layout.end(), [] (auto& line)
                                         { return std::any_of (line.runs.begin(), line.runs.end(), [] (auto* run) { return run->font.isUnderlined(); }); });
    auto* state = underlined ? nullptr : uprightSoftwareStateOf (g);
    if (state == nullptr)
    {
        layout.draw (g, area);
        return;
    }

    // Placed and coloured as TextLayout::draw places them (it keeps the string's justification to itself).
    const juce::Graphics::ScopedSaveState saved (g);
    const auto origin = justification.appliedToRectangle (juce::Rectangle<float> (layout.getWidth(), layout.getHeight()), area).getPosition();
    for (auto& line : layout)
    {
        const auto lineOrigin = origin + line.lineOrigin;
        for (auto* run : line.runs)
        {
            auto typeface = run->font.getTypefacePtr();
            const float height = run->font.getHeight();
            const auto face = faceOf (run->font);
            std::vector<Glyph> glyphs;
            for (auto& glyph : run->glyphs)
            {
                // As PositionedGlyph::createPath makes it.
                juce::Path outline;
                if (typeface == nullptr || ! typeface->getOutlineForGlyph (glyph.glyphCode, outline))
                    continue;
                const auto at = lineOrigin + glyph.anchor;
                outline.applyTransform (juce::AffineTransform::scale (height * run->font.getHorizontalScale(), height).translated (at));
                glyphs.push_back ({ std::move (outline), at, height, face });
            }
            g.setColour (run->colour);
            drawKeepingMarksApart (*uprightSoftwareStateOf (g), glyphs);
        }
    }
}

void drawTextOnPixelGrid (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification, bool useEllipsis)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    const auto glyphs = glyphsOf (lineOfText (g.getCurrentFont(), text, area, justification, useEllipsis), faceOf (g.getCurrentFont()));
    if (glyphs.empty())
        return;

    // Where the context's transform can't be read, its origin is taken to sit on a whole device pixel.
    auto* state = uprightSoftwareStateOf (g);
    const auto toDevice = state != nullptr ? state->transform.getTransform()
                                           : juce::AffineTransform::scale (std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f));

    // The x-height on a whole device row and the marks apart above it.
    std::vector<juce::Path> outlines;
    for (auto& glyph : glyphs)
    {
        auto [outline, at, xHeight, fontHeight] = onDevice (glyph, toDevice);
        const float xHeightLine = nearestWhole (glyph.origin.transformedBy (toDevice).y + xHeight);
        outline.applyTransform (juce::AffineTransform::translation (at.x, xHeightLine - xHeight));
        outlines.push_back (withMarksApart (outline, xHeightLine, fontHeight, true));
    }

    // Each glyph at its sharpest phase, whole pixels apart.
    const auto shifts = columnShifts (outlines, justification.testFlags (juce::Justification::right));
    juce::Path outline;
    for (size_t i = 0; i < outlines.size(); ++i)
        outline.addPath (outlines[i], juce::AffineTransform::translation (shifts[i], 0.0f));
    if (state != nullptr)
        fillGlyph (*state, outline, {});
    else
        g.fillPath (outline, toDevice.inverted());
}
} // namespace kesh::ui
