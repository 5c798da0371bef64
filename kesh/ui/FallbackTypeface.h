#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <unordered_map>

namespace kesh::ui
{
// A face that draws every character its primary face has from that face, exactly as the primary face alone
// would, and each character it lacks from another face that has it: names typed in any script read as typed.
class FallbackTypeface : public juce::Typeface
{
public:
    // The face for a character the primary face lacks, or null; asked once per character.
    using FaceFinder = std::function<juce::Typeface::Ptr (juce::juce_wchar)>;

    FallbackTypeface (juce::Typeface::Ptr primary, FaceFinder findFace);
    ~FallbackTypeface() override;

    // Whether the primary face draws every character of a text (no other face has one it lacks).
    bool drawsAllItself (const juce::String& text);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    struct Run
    {
        int index;
        juce::Typeface::Ptr typeface;
        juce::String text;
    };

    int faceIndexFor (juce::juce_wchar character);
    juce::Typeface::Ptr faceAt (int index) const;
    juce::Array<Run> runsOf (const juce::String& text);
    // The face and its own number for one of our glyph numbers.
    std::pair<juce::Typeface*, int> decode (int glyphNumber) const;

    juce::Typeface::Ptr primary;
    FaceFinder findFace;
    juce::ReferenceCountedArray<juce::Typeface> faces; // the primary face first
    std::unordered_map<juce::juce_wchar, int> faceOfCharacter;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
} // namespace kesh::ui
