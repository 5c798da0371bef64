// Text the interface face cannot draw (a preset named in another script) comes from a system face that can;
// everything the interface face has looks exactly as before. Needs a CJK face on the machine (scripts/setup).
#include "kesh/ui/Fonts.h"
#include "kesh/ui/LookAndFeel.h"
#include "kesh/ui/PresetBrowser.h"
#include "kesh/ui/PresetField.h"
#include "kesh/ui/StockLookAndFeel.h"
#include "support/TextPicture.h"

#include <gtest/gtest.h>

namespace
{
using test::inkOf;
using test::textPicture;

bool samePixels (const juce::Image& a, const juce::Image& b, int width)
{
    if (a.getHeight() != b.getHeight() || a.getWidth() < width || b.getWidth() < width)
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < width; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// The box a face draws for what it lacks: a noncharacter no face maps.
const juce::String unmapped = juce::String::charToString (0xffff);
} // namespace

// Boxes are all alike; real glyphs differ from each other and from the box.
TEST (FontFallback, CharactersTheInterfaceFaceLacksAreDrawnFromASystemFace)
{
    for (bool bold : { false, true })
        for (float scale : { 1.0f, 2.0f })
        {
            const auto font = kesh::ui::font (13.5f, bold);
            const auto box = textPicture (unmapped, kesh::ui::fontFor (font, unmapped), scale);
            ASSERT_GT (inkOf (box), 0) << "the interface face draws a box for what nothing has";
            const auto glyphs = test::charactersBeyondTheInterfaceFace();
            for (const auto& glyph : glyphs)
            {
                SCOPED_TRACE (glyph + (bold ? " bold" : " regular") + " at scale " + juce::String (scale));
                const auto drawn = textPicture (glyph, kesh::ui::fontFor (font, glyph), scale);
                EXPECT_GT (inkOf (drawn), 0);
                EXPECT_FALSE (drawn.getWidth() == box.getWidth() && samePixels (drawn, box, box.getWidth()));
                for (const auto& other : glyphs)
                {
                    if (other == glyph)
                        continue;
                    EXPECT_NE (inkOf (drawn), inkOf (textPicture (other, kesh::ui::fontFor (font, other), scale))) << "against " << other;
                }
            }
        }
}

// In a mixed name the Latin letters keep the interface face: the start of the picture is the same as without the
// ideographs, and the ideographs widen it by their own advance rather than a box's.
TEST (FontFallback, LettersTheInterfaceFaceHasStayInThatFace)
{
    const auto font = kesh::ui::font (13.5f, false);
    const auto latin = text ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e ");
    const auto mixed = latin + text ("\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ (kesh::ui::fontFor (font, latin).getTypefacePtr(), font.getTypefacePtr()) << "the very face for what it has";

    const auto mixedFont = kesh::ui::fontFor (font, mixed);
    const auto latinPicture = textPicture (latin, font);
    const auto mixedPicture = textPicture (mixed, mixedFont);
    const int latinWidth = juce::roundToInt (font.getStringWidthFloat (latin));
    EXPECT_TRUE (samePixels (latinPicture, mixedPicture, latinWidth + 2));
    EXPECT_GT (inkOf (mixedPicture), inkOf (latinPicture));
    const float added = mixedFont.getStringWidthFloat (mixed) - font.getStringWidthFloat (latin);
    EXPECT_GT (std::abs (added - 2.0f * font.getStringWidthFloat (unmapped)), 1.0f) << added;
}

// The preset field and the browser's rows draw names as typed.
TEST (FontFallback, PresetFieldAndBrowserRowsDrawOtherScripts)
{
    const auto field = [] (const juce::String& name)
    {
        kesh::ui::PresetField f;
        f.setSize (342, 30);
        f.displayName = name;
        return inkOf (f.createComponentSnapshot (f.getLocalBounds(), true, 1.0f));
    };
    const auto row = [] (const juce::String& name, bool current)
    {
        kesh::ui::PresetBrowser b;
        b.setSize (342, 158);
        b.items.add (juce::File ("/presets").getChildFile (name + ".keshpr"));
        b.currentName = current ? name : juce::String();
        return inkOf (b.createComponentSnapshot ({ 0, 30, 342, 28 }, true, 1.0f));
    };
    const auto characters = test::charactersBeyondTheInterfaceFace();
    EXPECT_NE (field (characters[0]), field (characters[1]));
    for (bool current : { false, true })
        EXPECT_NE (row (characters[0], current), row (characters[1], current)) << (current ? "current row" : "row");
}

// Tooltips give whole names, so they draw other scripts too.
TEST (FontFallback, TooltipsDrawOtherScripts)
{
    kesh::ui::LookAndFeel lookAndFeel;
    const auto tip = [&] (const juce::String& s)
    {
        juce::Image image (juce::Image::RGB, 120, 40, true);
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, s, 120, 40);
        return inkOf (image);
    };
    const auto characters = test::charactersBeyondTheInterfaceFace();
    EXPECT_NE (tip (characters[0]), tip (characters[1]));
}

// JUCE's faces ask the global fallback face for what they lack. With the stock look in place that face is one of
// ours around JUCE's; when it lacks the character too, the question must not go round for ever.
TEST (FontFallback, AFaceWhoseFallbackLeadsBackToItselfStillDraws)
{
    juce::SharedResourcePointer<kesh::ui::StockLookAndFeel> stock;
    const auto fallbackName = juce::Font::getFallbackFontName();
    const char* const nowhere = "No Such Face Anywhere";
    juce::Font::setFallbackFontName (nowhere);
    juce::Typeface::clearTypefaceCache();

    const juce::Font missing (nowhere, 15.0f, juce::Font::plain);
    // Drawn from the system's faces, as any character a face lacks.
    EXPECT_GT (missing.getStringWidthFloat ("Warm Bus Glue"), 0.0f);
    EXPECT_GT (test::inkOf (test::textPicture (text ("Warm \xe6\x97\xa5"), missing)), 0);

    juce::Font::setFallbackFontName (fallbackName);
    juce::Typeface::clearTypefaceCache();
}
