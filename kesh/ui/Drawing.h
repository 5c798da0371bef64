#pragma once

#include <juce_graphics/juce_graphics.h>

// Stateless painting helpers shared by every widget and the editor.
namespace kesh::ui
{
// Caption text in the bold face, tracked a little wider (more when upper-cased).
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                float size, juce::Colour colour, bool upperCase);

// Graphics::drawText, drawFittedText and TextLayout::draw for the editor's text: the same glyphs in the same
// places, but every mark standing above a small letter (the dot of an i or j, an accent) a clear device row above
// it. At small sizes that gap is about a pixel and, landing across two rows, fills in: "Tooltips" reads
// "Tooltlps". Drawn through the context's real transform, so a child whose origin lies between device pixels
// draws right too; contexts whose transform can't be read (another renderer, a rotation) draw as JUCE does.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsis);
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                     int maximumLines, float minimumHorizontalScale = 0.0f);
// `justification` is the one of the attributed string the layout was made from.
void drawTextLayout (juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, juce::Justification justification);

// One short line of small text fitted to the device pixel grid, as drawText lays it out: the font's x-height on a
// whole pixel row, each glyph at the sub-pixel place where it draws sharpest, whole pixels apart from the
// justified edge, and marks a clear row above their letters. For labels such as "-inf" that must read at a glance;
// running text keeps its spacing through drawText.
void drawTextOnPixelGrid (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          juce::Justification justification, bool useEllipsis);

// A sunken well: fill, inner top shadow, dark outline and a faint bottom highlight.
void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour fill);

// A round LED; `soft` dims the halo (a disabled control). Off ignores `soft`.
void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, bool on, bool soft);

// The window's textured background: a vertical gradient with a grain one device pixel fine at any scale.
void drawChassis (juce::Graphics& g, juce::Rectangle<float> area);

// A raised card with a drop shadow.
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour);

// The selected segment of a selector, raised out of its well.
void drawSelectedSegment (juce::Graphics& g, juce::Rectangle<float> area);

// A 1-pixel highlight along a rounded edge, kept clear of the corners.
void fillEdgeHighlight (juce::Graphics& g, float left, float right, float y);

// The accent gradient across a shape: magenta at its bottom-left to yellow at its top-right.
juce::ColourGradient accentGradient (juce::Point<float> bottomLeft, juce::Point<float> topRight);

// The chassis grain: 256 x 256, built once from a fixed seed.
juce::Image grain();

// The texture scale for a context's device pixel scale (one texel per device pixel, never coarser than 4x).
float grainScaleFor (float physicalPixelScale) noexcept;

// A rectangle's outline position: inset by half a pixel so a 1-pixel stroke covers whole pixels.
juce::Rectangle<float> outlineRect (juce::Rectangle<float> r) noexcept;
} // namespace kesh::ui
