/*
 * Checks the look helpers: the colour palette, the embedded font in its two weights and its height
 * limits, and the noise grain image with its scale. It also checks that the chassis, inset, plate
 * and LED painters are deterministic and draw nothing for empty areas. The larger part tests text
 * drawing. drawTextOnPixelGrid must put the same ink on whole device pixels wherever a child's
 * origin lands and keep a clear row between each i's dot and stem. drawText must keep that gap for
 * every i and j while matching JUCE's own drawText pixel for pixel everywhere else. Images come
 * from paintedWith or drawnText, and the support helpers find the letters' columns and measure the
 * dots.
 */
#include "support/TextPixels.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <gtest/gtest.h>

namespace
{
namespace colours = kesh::ui::colours;

// Compares each named colour's ARGB with the table position by position. Reordering either list or
// adding a colour to only one of them fails the size check or a match.
TEST (Palette, HoldsTheNineteenColoursInOrder)
{
    const juce::Colour palette[] = { colours::chassisTop, colours::chassisBottom, colours::bg,       colours::bgRaised,
                                     colours::panel,      colours::panelHi,       colours::control,  colours::line,
                                     colours::lineStrong, colours::text,          colours::textMuted, colours::textDim,
                                     colours::label,      colours::neon,          colours::magenta,  colours::yellow,
                                     colours::ok,         colours::warn,          colours::red };
    const juce::uint32 expected[] = { 0xff1d1f24, 0xff141519, 0xff0b0c0e, 0xff121317, 0xff1a1c20, 0xff262930, 0xff2c2f36,
                                      0x12ffffff, 0x22ffffff, 0xffe8e9ec, 0xffa3a8b1, 0xff6c717b, 0xff8d929c, 0xfff3f5ff,
                                      0xffd70aef, 0xfffcda11, 0xff6fd69b, 0xfff0a33a, 0xffff4d4d };
    ASSERT_EQ (std::size (palette), std::size (expected));
    for (size_t i = 0; i < std::size (palette); ++i)
        EXPECT_EQ (palette[i].getARGB(), expected[i]) << "colour " << i;
}

// Both weights must come from the same embedded face, and the bold one must measure wider for the
// same text.
TEST (Fonts, UseTheEmbeddedFaceInTwoWeights)
{
    const auto regular = kesh::ui::font (13.0f, false);
    const auto bold = kesh::ui::font (13.0f, true);
    EXPECT_EQ (regular.getTypefaceName(), "Open Sans");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (bold.getTypefaceName(), "Open Sans");
    EXPECT_EQ (bold.getTypefaceStyle(), "Semibold");
    // The two weights really are different outlines.
    EXPECT_GT (bold.getStringWidthFloat ("Gain match"), regular.getStringWidthFloat ("Gain match"));
}

// The bold flag makes no difference to the display font.
TEST (Fonts, DisplayFontIsAlwaysRegular)
{
    EXPECT_EQ (kesh::ui::displayFont (42.0f, true), kesh::ui::displayFont (42.0f, false));
    EXPECT_EQ (kesh::ui::displayFont (42.0f, true).getTypefaceStyle(), "Regular");
}

// Heights clamp to the range 0.1 to 10000: 0 becomes 0.1, 20000 becomes 10000, and 12.5 passes
// unchanged.
TEST (Fonts, HeightsStayWithinTheFontLimits)
{
    struct Case { float asked, got; };
    for (auto c : { Case { 0.0f, 0.1f }, Case { 12.5f, 12.5f }, Case { 20000.0f, 10000.0f } })
    {
        EXPECT_FLOAT_EQ (kesh::ui::font (c.asked, false).getHeight(), c.got);
        EXPECT_FLOAT_EQ (kesh::ui::displayFont (c.asked, false).getHeight(), c.got);
    }
}

// Replays the generator: a Random seeded with 1234 gives two floats per pixel, averaged, row by
// row. Above 0.5 the pixel is white at alpha (h - 0.5) * 0.045, otherwise black at (0.5 - h) *
// 0.06.
TEST (Grain, IsTheFixedSeedNoiseWithinItsAlphaBounds)
{
    const auto image = kesh::ui::grain();
    ASSERT_EQ (image.getWidth(), 256);
    ASSERT_EQ (image.getHeight(), 256);

    juce::Random random (1234);
    int brightest = 0, darkest = 0;
    // Rows on the outside and columns inside must match the order in which grain draws its
    // numbers, or every pixel would be compared against the wrong value.
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            const float h = (random.nextFloat() + random.nextFloat()) * 0.5f;
            const auto pixel = image.getPixelAt (x, y);
            if (h > 0.5f)
            {
                ASSERT_EQ (pixel.getAlpha(), juce::Colours::white.withAlpha ((h - 0.5f) * 0.045f).getAlpha()) << x << "," << y;
                brightest = std::max (brightest, (int) pixel.getAlpha());
            }
            else
            {
                ASSERT_EQ (pixel.getAlpha(), juce::Colours::black.withAlpha ((0.5f - h) * 0.06f).getAlpha()) << x << "," << y;
                darkest = std::max (darkest, (int) pixel.getAlpha());
            }
        }
    }
    // The largest possible offset is 0.5, so white peaks near 0.0225 * 255, which rounds to 6, and
    // black near 0.03 * 255, which rounds to 8.
    EXPECT_EQ (brightest, 6);
    EXPECT_EQ (darkest, 8);
}

// The texture scale is 1 / pixel scale, capped at 4: a pixel scale of 2 gives 0.5, 0.25 gives 4,
// and 0.1 would give 10 but is held to 4.
TEST (Grain, TextureFollowsTheDevicePixelScaleButNeverCoarserThanFourTimes)
{
    struct Case { float pixelScale, textureScale; };
    for (auto c : { Case { 1.0f, 1.0f }, Case { 2.0f, 0.5f }, Case { 0.5f, 2.0f }, Case { 0.25f, 4.0f }, Case { 0.1f, 4.0f } })
        EXPECT_FLOAT_EQ (kesh::ui::grainScaleFor (c.pixelScale), c.textureScale) << c.pixelScale;
}

// Paints into a cleared ARGB image of the logical size times scale, rounded, with the scale
// applied as a transform, so the painter works in logical units. For example, 64 x 48 at 2 gives
// 128 x 96 device pixels.
juce::Image paintedWith (std::function<void (juce::Graphics&)> painter, int w = 64, int h = 48, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    painter (g);
    return image;
}

// Exact ARGB comparison. It reads sizes from a alone, so both images must share a size, as they do
// here.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Two separate paints of the chassis at the same size and scale must agree on every pixel.
TEST (Chassis, PaintsTheSamePixelsEveryTime)
{
    for (float scale : { 1.0f, 2.0f })
    {
        auto paint = [] (juce::Graphics& g) { kesh::ui::drawChassis (g, { 0.0f, 0.0f, 64.0f, 48.0f }); };
        EXPECT_TRUE (samePixels (paintedWith (paint, 64, 48, scale), paintedWith (paint, 64, 48, scale))) << scale;
    }
}

// A zero width or zero height on any of the three painters must leave the image as blank as
// painting nothing.
TEST (DrawingHelpers, EmptyAreasDrawNothing)
{
    const auto blank = paintedWith ([] (juce::Graphics&) {});
    const auto drawn = paintedWith ([] (juce::Graphics& g)
    {
        kesh::ui::drawInset (g, { 10.0f, 10.0f, 0.0f, 0.0f }, 4.0f, juce::Colours::red);
        kesh::ui::drawPlate (g, { 10.0f, 10.0f, 0.0f, 20.0f }, 9.0f, juce::Colours::red);
        kesh::ui::drawChassis (g, { 10.0f, 10.0f, 30.0f, 0.0f });
    });
    EXPECT_TRUE (samePixels (blank, drawn));
}

TEST (DrawingHelpers, InsetDrawsItsBottomHighlightOnlyBetweenTheCorners)
{
    // The highlight is a lighter bottom row; with the corners meeting there is none.
    auto bottomRow = [] (float width)
    {
        // Samples the middle of the bottom row, y 19. Width 40 leaves room between the radius-4
        // corners, while width 8 lets them meet, so there is no highlight.
        const auto image = paintedWith ([width] (juce::Graphics& g)
        { kesh::ui::drawInset (g, { 0.0f, 0.0f, width, 20.0f }, 4.0f, juce::Colour (0xff202020)); }, 64, 20);
        return image.getPixelAt ((int) width / 2, 19);
    };
    const auto wide = bottomRow (40.0f);
    const auto narrow = bottomRow (8.0f);
    EXPECT_GT (wide.getBrightness(), narrow.getBrightness());
}

// Unlit, the soft flag must change no pixel. Lit, the halo is sampled 6 pixels from the centre,
// past the radius of 4.
TEST (DrawingHelpers, LedOffIgnoresSoft)
{
    auto led = [] (bool soft)
    { return paintedWith ([soft] (juce::Graphics& g) { kesh::ui::drawLed (g, { 32.0f, 24.0f }, 4.0f, false, soft); }); };
    EXPECT_TRUE (samePixels (led (false), led (true)));

    auto litLed = [] (bool soft)
    { return paintedWith ([soft] (juce::Graphics& g) { kesh::ui::drawLed (g, { 32.0f, 24.0f }, 4.0f, true, soft); }); };
    // The halo reaches past the LED's own radius, fainter when soft.
    EXPECT_GT (litLed (false).getPixelAt (32 + 6, 24).getAlpha(), litLed (true).getPixelAt (32 + 6, 24).getAlpha());
}

TEST (DrawingHelpers, SmallLowerCaseTextKeepsTheGapUnderTheDotOfAnI)
{
    // "-inf" as the readouts (14 semibold) and the meter scales (10 regular) draw it, at the panel's scales of
    // 100 % and 200 % (never exactly 1 and 2), at several places between pixels.
    for (const auto& font : { kesh::ui::font (14.0f, true), kesh::ui::font (10.0f, false) })
        for (float scale : { 0.99999f, 1.99998f })
            for (float offset : { 0.0f, 0.3f, 0.5f, 0.8f })
            {
                const juce::Rectangle<float> area (10.0f + offset, 5.0f + offset, 44.0f, 17.0f);
                const auto image = paintedWith ([&] (juce::Graphics& g)
                {
                    g.setFont (font);
                    g.setColour (juce::Colours::white);
                    kesh::ui::drawTextOnPixelGrid (g, "-inf", area, juce::Justification::centredRight, true);
                }, 64, 30, scale);

                // The "i" is the second letter, with a clear column either side; its stem is the column it covers most.
                SCOPED_TRACE (juce::String (font.getHeight()) + " at scale " + juce::String (scale) + ", offset " + juce::String (offset));
                // Splits the image into runs of inked columns. The second run is taken as the i,
                // and its densest column as the stem.
                const auto runs = test::inkedColumnRuns (image);
                if (runs.size() < 3)
                {
                    ADD_FAILURE() << "the letters run together";
                    continue;
                }
                EXPECT_TRUE (test::hasDotGapAndStem (image, test::densestColumn (image, runs[1].x, runs[1].x + runs[1].width)));
            }
}
// The ink of an image cut to the smallest rectangle holding all of it.
juce::Image inkedPart (const juce::Image& image)
{
    // Grows a rectangle over every pixel with any alpha, starting from the first one found, then
    // cuts the image to it. This lets images drawn at different origins be compared by ink alone.
    juce::Rectangle<int> inked;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
    return image.getClippedImage (inked);
}

// Same cropped size, and no pixel's alpha may differ by more than 3 out of 255.
bool sameInk (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha()) > 3)
                return false;
    return true;
}

TEST (DrawingHelpers, PixelGridTextDrawsAlikeWhereverAChildsOriginLandsOnTheDevice)
{
    // At 125 % and 150 % a child's origin mostly lies between device pixels (x = 26 at 125 % is 32.5): the "-inf"
    // of a readout must still land on whole pixels, drawing the same ink as at a whole-pixel origin, its i apart.
    for (const auto& font : { kesh::ui::font (14.0f, true), kesh::ui::font (10.0f, false) })
        for (float scale : { 1.25f, 1.5f })
        {
            juce::Image first;
            // At 1.25 these origins land 0, 32.5, 1.25 and 3.75 device pixels across; at 1.5 they
            // land 0, 39, 1.5 and 4.5. The first origin's ink is the reference the others must
            // match.
            for (auto origin : { juce::Point<int> (0, 0), juce::Point<int> (26, 26), juce::Point<int> (1, 3), juce::Point<int> (3, 1) })
            {
                SCOPED_TRACE (juce::String (font.getHeight()) + " at scale " + juce::String (scale) + ", origin " + origin.toString());
                const auto image = paintedWith ([&] (juce::Graphics& g)
                {
                    g.setOrigin (origin);
                    g.setFont (font);
                    g.setColour (juce::Colours::white);
                    kesh::ui::drawTextOnPixelGrid (g, "-inf", { 10.0f, 5.0f, 44.0f, 17.0f }, juce::Justification::centredRight, true);
                }, 100, 60, scale);

                const auto ink = inkedPart (image);
                if (first.isNull())
                    first = ink;
                EXPECT_TRUE (sameInk (ink, first));

                const auto runs = test::inkedColumnRuns (ink); // "-", "i", then "n" and "f"
                ASSERT_GE (runs.size(), 3u);
                // The stem and its dot are looked for over the cropped ink's full height.
                const auto d = test::dotOverStem (ink, test::densestColumn (ink, runs[1].x, runs[1].x + runs[1].width), 0, ink.getHeight());
                EXPECT_TRUE (d.hasClearRow()) << "gap " << d.gap;
            }
        }
}

// The editor's small texts in their faces and sizes (settings rows, the sheet's title, the about page's lines and
// small print, toggle and menu text), and a j.
struct SmallText
{
    juce::String text;
    juce::Font font;
};

std::vector<SmallText> smallTexts()
{
    return {
        { "Oversampling", kesh::ui::font (14.0f, false) },
        { "Gain match  (Ctrl+G)", kesh::ui::font (14.0f, false) },
        { "Tooltips  (Ctrl+H)", kesh::ui::font (14.0f, false) },
        { "Tavrinel 1.5.0", kesh::ui::font (14.0f, false) },
        { "Settings", kesh::ui::font (16.0f, true) },
        { "Version 1.5.0", kesh::ui::font (13.0f, false) },
        { "Concept, sound and signal processing by Keshware.", kesh::ui::font (14.0f, false) },
        { "Sound engine designed as a visual patch and compiled to C++.", kesh::ui::font (14.0f, false) },
        { "Interface set in Open Sans, licensed under the Apache License, Version 2.0.", kesh::ui::font (12.0f, false) },
        { "Digital, Diode; adjust the join", kesh::ui::font (13.5f, false) },
    };
}

// Where a context draws: its device scale, the origin a child component would give it (x = 26 at 125 % lies at
// 32.5 device pixels) and where the text's area starts within that.
struct Placement
{
    float scale;
    juce::Point<int> origin;
    juce::Point<float> offset;
};

// Sixteen quarter-pixel offsets at scale 1, then four placements at 1.25, 1.5 and 2 with child
// origins. That makes 20 placements for each text.
std::vector<Placement> placements()
{
    std::vector<Placement> all;
    for (float x : { 0.0f, 0.25f, 0.5f, 0.75f })
        for (float y : { 0.0f, 0.25f, 0.5f, 0.75f })
            all.push_back ({ 1.0f, {}, { x, y } });
    for (auto p : { Placement { 1.25f, { 26, 26 }, {} }, Placement { 1.25f, { 1, 2 }, { 0.3f, 0.0f } }, Placement { 1.5f, { 1, 1 }, {} },
                    Placement { 2.0f, { 3, 3 }, { 0.25f, 0.5f } } })
        all.push_back (p);
    return all;
}

// Wide enough for the longest small text, so nothing is cut by the area.
constexpr float textWidth = 470.0f;

// The area starts 2 in from the origin plus the placement's sub-pixel offset and is 22 high.
juce::Rectangle<float> textArea (const Placement& p)
{
    return { 2.0f + p.offset.x, 2.0f + p.offset.y, textWidth, 22.0f };
}

// The text in white on a clear image: each pixel's alpha is its ink.
juce::Image drawnText (const SmallText& t, const Placement& p, bool asJuceDrawsIt)
{
    // Width is the logical span rounded up, times the scale rounded up to a whole number; height
    // is the logical span times the exact scale, rounded up. For example, origin 26 at 1.25 gives
    // ceil(502) * 2 = 1004 by ceil(54 * 1.25) = 68.
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) p.origin.x + textWidth + 6.0f) * (int) std::ceil (p.scale),
                       (int) std::ceil (((float) p.origin.y + 28.0f) * p.scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (p.scale));
    g.setOrigin (p.origin);
    g.setFont (t.font);
    g.setColour (juce::Colours::white);
    // The same context set-up is used for both routes, so any pixel difference comes from the
    // drawing call alone.
    if (asJuceDrawsIt)
        g.drawText (t.text, textArea (p), juce::Justification::centredLeft, false);
    else
        kesh::ui::drawText (g, t.text, textArea (p), juce::Justification::centredLeft, false);
    return image;
}

TEST (DrawingHelpers, SmallTextKeepsAClearRowUnderEveryDotAndOtherwiseDrawsAsJuceDoes)
{
    for (auto& t : smallTexts())
        for (auto& p : placements())
        {
            SCOPED_TRACE (t.text + " at " + juce::String (t.font.getHeight()) + ", scale " + juce::String (p.scale) + ", origin "
                          + p.origin.toString() + ", offset " + p.offset.toString());
            const auto ours = drawnText (t, p, false);
            // Works out where each dotted letter falls in device pixels from the font, area and
            // transform. There must be as many as the text has i's and j's.
            const auto columns = test::dottedLetterColumns (t.font, t.text, textArea (p), juce::Justification::centredLeft,
                                                            juce::AffineTransform::translation (p.origin.toFloat()).scaled (p.scale));
            ASSERT_EQ ((int) columns.size(), test::dottedLettersIn (t.text));

            // Each i and j: its stem (the densest column of its advance), a clear row, and its dot.
            for (auto& d : test::dotsOver (ours, columns, 0, ours.getHeight()))
                EXPECT_TRUE (d.hasClearRow() && d.dot > 0.4f) << "dot " << d.dot << " over " << d.dotRows << " rows, gap " << d.gap
                                                               << " over " << d.gapRows << ", stem from row " << d.stemTop;

            // Everywhere else, the very pixels JUCE draws.
            const auto juces = drawnText (t, p, true);
            int differing = 0;
            for (int x = 0; x < ours.getWidth(); ++x)
            {
                // Skips each dotted letter's columns, widened by one pixel on each side. Those are
                // the only places drawText may differ from JUCE.
                if (std::any_of (columns.begin(), columns.end(), [x] (auto c) { return c.expanded (1).contains (x); }))
                    continue;
                for (int y = 0; y < ours.getHeight(); ++y)
                    differing += std::abs (ours.getPixelAt (x, y).getAlpha() - juces.getPixelAt (x, y).getAlpha()) > 3 ? 1 : 0;
            }
            // Counts pixels whose alpha differs by more than 3 outside the dotted letters, and
            // there must be none.
            EXPECT_EQ (differing, 0);
        }
}
} // namespace
