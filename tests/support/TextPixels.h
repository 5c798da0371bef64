#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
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
} // namespace test
