#pragma once

#include <juce_graphics/juce_graphics.h>

// One line of text drawn white on black, for telling glyphs apart: a face's box for what it lacks is the same
// for every character, real glyphs are not.
namespace test
{
inline juce::Image textPicture (const juce::String& text, const juce::Font& font, float scale = 1.0f)
{
    const int w = juce::roundToInt ((font.getStringWidthFloat (text) + 8.0f) * scale);
    const int h = juce::roundToInt ((font.getHeight() + 8.0f) * scale);
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawSingleLineText (text, 4, 4 + juce::roundToInt (font.getAscent()));
    return image;
}

// How much light the text put down.
inline int inkOf (const juce::Image& image)
{
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getGreen();
    return ink;
}

// Two CJK ideographs (in most systems a face of a collection file) and a star (a face of a file of its own).
inline juce::StringArray charactersBeyondTheInterfaceFace()
{
    return { juce::String::fromUTF8 ("\xe6\x97\xa5"), juce::String::fromUTF8 ("\xe6\x9c\xac"), juce::String::fromUTF8 ("\xe2\x98\x85") };
}
} // namespace test
