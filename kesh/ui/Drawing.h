#pragma once

#include <juce_graphics/juce_graphics.h>

// Stateless painting helpers shared by every widget and the editor.
namespace kesh::ui
{
// Caption text in the bold face, tracked a little wider (more when upper-cased).
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                float size, juce::Colour colour, bool upperCase);

// One line of small text laid out as Graphics::drawText lays it out, drawn from the glyphs' outlines fitted to
// the device pixel grid: the font's x-height on a whole pixel row, each glyph starting on a whole pixel column
// and the dot of an i a clear row above its stem. JUCE's own drawing leaves a thin stem across two columns and
// presses the dot of an "i" onto it, so a small "-inf" reads as "-lnf".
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
