#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <tuple>
#include <vector>

// Reading small drawn text pixel by pixel. An ink image holds in each pixel's alpha how much of the text covers it.
namespace test
{
// The ink of an area of an opaque picture: how much brighter than the ground (the area's median) each pixel is.
inline juce::Image inkOf (const juce::Image& picture, juce::Rectangle<int> area)
{
    std::vector<float> levels;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            levels.push_back (picture.getPixelAt (x, y).getPerceivedBrightness());
    auto middle = levels.begin() + (std::ptrdiff_t) (levels.size() / 2);
    std::nth_element (levels.begin(), middle, levels.end());
    const float ground = levels.empty() ? 0.0f : *middle;

    juce::Image ink (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const float above = picture.getPixelAt (area.getX() + x, area.getY() + y).getPerceivedBrightness() - ground;
            ink.setPixelAt (x, y, juce::Colours::white.withAlpha (std::max (above, 0.0f)));
        }
    return ink;
}

inline int columnInk (const juce::Image& ink, int x)
{
    int sum = 0;
    for (int y = 0; y < ink.getHeight(); ++y)
        sum += ink.getPixelAt (x, y).getAlpha();
    return sum;
}

// The column from `from` up to `to` that holds the most ink (a letter's stem).
inline int densestColumn (const juce::Image& ink, int from, int to)
{
    int densest = from;
    for (int x = from; x < to; ++x)
        if (columnInk (ink, x) > columnInk (ink, densest))
            densest = x;
    return densest;
}

// Whether a column, read from the top, goes bright (the dot), dark (the gap) and bright again (the stem), as an
// "i" must to read as one.
inline bool hasDotGapAndStem (const juce::Image& ink, int x)
{
    int maxAlpha = 0;
    for (int y = 0; y < ink.getHeight(); ++y)
        maxAlpha = std::max (maxAlpha, (int) ink.getPixelAt (x, y).getAlpha());
    int phase = 0;
    for (int y = 0; y < ink.getHeight() && phase < 3; ++y)
    {
        const bool bright = 2 * ink.getPixelAt (x, y).getAlpha() > maxAlpha;
        if (bright == (phase != 1))
            ++phase;
    }
    return phase == 3;
}

// Runs of neighbouring columns that hold ink (a pixel above a quarter of the image's strongest), left to right:
// one run per letter while the letters keep a clear column between them.
struct ColumnRun
{
    int x, width;
};

inline std::vector<ColumnRun> inkedColumnRuns (const juce::Image& ink)
{
    auto peak = [&ink] (int x)
    {
        int most = 0;
        for (int y = 0; y < ink.getHeight(); ++y)
            most = std::max (most, (int) ink.getPixelAt (x, y).getAlpha());
        return most;
    };
    int strongest = 0;
    for (int x = 0; x < ink.getWidth(); ++x)
        strongest = std::max (strongest, peak (x));

    std::vector<ColumnRun> runs;
    for (int x = 0; x < ink.getWidth(); ++x)
    {
        if (4 * peak (x) <= strongest)
            continue;
        if (! runs.empty() && runs.back().x + runs.back().width == x)
            ++runs.back().width;
        else
            runs.push_back ({ x, 1 });
    }
    return runs;
}
// How a column of ink reads from the top within rows [top, bottom): a stem (its longest run of ink, pixels above a
// quarter of the column's strongest), and the nearest run of ink above it (the dot of an i), as fractions of that
// strongest and in rows. `gap` is the least ink between the two: 1 when nothing stands apart above the stem (an i
// whose dot has run into its stem reads as an l).
struct DotOverStem
{
    float dot = 0.0f, gap = 1.0f;
    int strongest = 0, dotTop = -1, dotRows = 0, gapRows = 0, stemRows = 0, stemTop = -1;

    bool hasClearRow() const noexcept { return gap <= 0.1f; }
};

inline DotOverStem dotOverStem (const juce::Image& ink, int x, int top, int bottom)
{
    std::vector<int> a;
    for (int y = top; y < bottom; ++y)
        a.push_back (ink.getPixelAt (x, y).getAlpha());
    const int strongest = a.empty() ? 0 : *std::max_element (a.begin(), a.end());
    if (strongest == 0)
        return {};
    const auto inked = [&] (int i) { return 4 * a[(size_t) i] > strongest; };
    const int n = (int) a.size();

    DotOverStem d;
    d.strongest = strongest;
    int stemStart = -1;
    for (int i = 0; i < n;)
    {
        int end = i;
        while (end < n && inked (end))
            ++end;
        if (end - i > d.stemRows)
            std::tie (stemStart, d.stemRows) = std::make_pair (i, end - i);
        i = std::max (end, i + 1);
    }
    if (stemStart < 0)
        return d;
    d.stemTop = top + stemStart;

    int dotBottom = stemStart - 1;
    while (dotBottom >= 0 && ! inked (dotBottom))
        --dotBottom;
    if (dotBottom < 0)
        return d;
    int dotTop = dotBottom;
    while (dotTop > 0 && inked (dotTop - 1))
        --dotTop;

    d.dotTop = top + dotTop;
    d.dotRows = dotBottom - dotTop + 1;
    d.gapRows = stemStart - dotBottom - 1;
    d.dot = (float) *std::max_element (a.begin() + dotTop, a.begin() + dotBottom + 1) / (float) strongest;
    d.gap = (float) *std::min_element (a.begin() + dotBottom + 1, a.begin() + stemStart) / (float) strongest;
    return d;
}

// Lines of text in an ink image: runs of rows holding ink (a pixel above a tenth of full), joined across gaps of up
// to two rows (the gap under a dot), as [top, bottom).
inline std::vector<std::pair<int, int>> textLines (const juce::Image& ink)
{
    std::vector<std::pair<int, int>> lines;
    for (int y = 0; y < ink.getHeight(); ++y)
    {
        bool inked = false;
        for (int x = 0; x < ink.getWidth() && ! inked; ++x)
            inked = ink.getPixelAt (x, y).getAlpha() > 25;
        if (! inked)
            continue;
        if (! lines.empty() && y - lines.back().second <= 2)
            lines.back().second = y + 1;
        else
            lines.push_back ({ y, y + 1 });
    }
    return lines;
}

// How wide the run of ink in a row is around x (a dot is about as wide as its letter's stem; the top of an arc is
// wider).
inline int inkedWidth (const juce::Image& ink, int x, int y)
{
    const int level = ink.getPixelAt (x, y).getAlpha();
    auto inked = [&] (int c) { return c >= 0 && c < ink.getWidth() && 4 * ink.getPixelAt (c, y).getAlpha() > level; };
    int left = x, right = x;
    while (inked (left - 1))
        --left;
    while (inked (right + 1))
        ++right;
    return right - left + 1;
}

// Whether one of the rows [from, to) is clear (a tenth of `strongest` at most) across x and its neighbours: the
// gap under a dot, not a turn of a stroke.
inline bool clearAcross (const juce::Image& ink, int x, int from, int to, int strongest)
{
    for (int y = from; y < to; ++y)
    {
        int most = 0;
        for (int c = std::max (x - 1, 0); c <= std::min (x + 1, ink.getWidth() - 1); ++c)
            most = std::max (most, (int) ink.getPixelAt (c, y).getAlpha());
        if (10 * most <= strongest)
            return true;
    }
    return false;
}

// How many letters of small text show a dot standing a clear row above a stem, as an i or a j must: within each
// line of text, neighbouring columns that read as a small dot (no wider than half the stem is tall) a row clear
// across over a stem at least four rows tall count as one letter. Words only: the turns of some digits read alike.
inline int lettersWithADotApart (const juce::Image& ink)
{
    int letters = 0;
    for (auto [top, bottom] : textLines (ink))
    {
        bool previous = false;
        for (int x = 0; x < ink.getWidth(); ++x)
        {
            const auto d = dotOverStem (ink, x, top, bottom);
            bool dotted = d.hasClearRow() && d.dotRows > 0 && d.stemRows >= 4 && 2 * d.dotRows <= d.stemRows
                          && 2 * d.gapRows <= d.stemRows;
            for (int y = d.dotTop; dotted && y < d.dotTop + d.dotRows; ++y)
                dotted = inkedWidth (ink, x, y) <= std::max (2, d.stemRows / 2);
            dotted = dotted && clearAcross (ink, x, d.dotTop + d.dotRows, d.stemTop, d.strongest);
            letters += dotted && ! previous ? 1 : 0;
            previous = dotted;
        }
    }
    return letters;
}

// The device columns that each i and j of a line of text covers, laid out as Graphics::drawText lays it out in
// `area` and mapped to device pixels by `toDevice`.
inline std::vector<juce::Range<int>> dottedLetterColumns (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                                         juce::Justification justification, const juce::AffineTransform& toDevice)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    std::vector<juce::Range<int>> columns;
    for (auto& glyph : glyphs)
    {
        const auto c = glyph.getCharacter();
        if (c == 'i' || c == 'j')
            columns.push_back ({ (int) std::floor (juce::Point<float> (glyph.getLeft(), 0.0f).transformedBy (toDevice).x),
                                 (int) std::ceil (juce::Point<float> (glyph.getRight(), 0.0f).transformedBy (toDevice).x) });
    }
    return columns;
}

// How each dotted letter reads in its densest column (its stem), within rows [top, bottom).
inline std::vector<DotOverStem> dotsOver (const juce::Image& ink, const std::vector<juce::Range<int>>& letters, int top, int bottom)
{
    const auto inkWithin = [&] (int x)
    {
        int sum = 0;
        for (int y = top; y < bottom; ++y)
            sum += ink.getPixelAt (x, y).getAlpha();
        return sum;
    };
    std::vector<DotOverStem> dots;
    for (auto letter : letters)
    {
        int densest = letter.getStart();
        for (int x = letter.getStart(); x < letter.getEnd(); ++x)
            densest = inkWithin (x) > inkWithin (densest) ? x : densest;
        dots.push_back (dotOverStem (ink, densest, top, bottom));
    }
    return dots;
}

// The number of letters with a dot (i and j) in a text.
inline int dottedLettersIn (const juce::String& text)
{
    int n = 0;
    for (auto c : text)
        n += (c == 'i' || c == 'j') ? 1 : 0;
    return n;
}
} // namespace test
