/*
 * Presents one typeface that draws with a primary face and borrows other faces, found through a
 * finder callback, for the characters the primary lacks. faceIndexFor maps each character to a
 * face index and caches it; runsOf splits text into runs by face; getGlyphPositions tags each
 * borrowed glyph number with its face index in the bits above 21, and decode undoes that so
 * outline and edge-table requests reach the right face. The character cache and face list are
 * shared under one lock, metrics all come from the primary, and each entry point opens a Visit to
 * stop per-thread recursion.
 */
#include "kesh/ui/FallbackTypeface.h"

#include "kesh/ui/SystemFaces.h"

#include <algorithm>
#include <vector>

namespace kesh::ui
{
namespace
{
// Glyph numbers of the other faces carry their face's index above the numbers the faces use themselves (a
// character code at most, 21 bits); the primary face's numbers stay as they are.
constexpr int faceShift = 21;
// Keeps a face's own glyph number: face 2, glyph 70 encodes as (2 << 21) | 70 = 4194374, and
// decodes as 4194374 >> 21 = 2 and 4194374 & mask = 70.
constexpr int ownNumberMask = (1 << faceShift) - 1;

// JUCE's faces ask the global fallback face for the characters they lack, and that face may be one of ours around
// the very face that asked: a call that comes back round to a face on the same thread finds nothing there.
class Visit
{
public:
    explicit Visit (const FallbackTypeface* face)
    {
        // Checked before pushing, so the first visit to a face on this thread is never returning.
        returning = std::find (active.begin(), active.end(), face) != active.end();
        active.push_back (face);
    }

    ~Visit() { active.pop_back(); }

    bool isReturning() const noexcept { return returning; }

private:
    static thread_local std::vector<const FallbackTypeface*> active;
    bool returning = false;
};

thread_local std::vector<const FallbackTypeface*> Visit::active;
} // namespace

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryFace, FaceFinder finder)
    : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()), primary (std::move (primaryFace)), findFace (std::move (finder))
{
    faces.add (primary);
}

FallbackTypeface::~FallbackTypeface() = default;

// Whitespace, characters the primary has, and characters the finder finds no face for all map to
// 0, and each answer is cached so the finder is asked at most once per character.
int FallbackTypeface::faceIndexFor (juce::juce_wchar character)
{
    const juce::ScopedLock held (lock);
    if (const auto known = faceOfCharacter.find (character); known != faceOfCharacter.end())
        return known->second;

    int index = 0;
    if (! juce::CharacterFunctions::isWhitespace (character) && ! hasGlyph (*primary, character) && findFace != nullptr)
    {
        if (auto face = findFace (character))
        {
            // A face the finder hands back again reuses its index, so indexes stay stable for
            // glyph numbers already made.
            index = faces.indexOf (face.get());
            if (index < 0)
            {
                index = faces.size();
                faces.add (face);
            }
        }
    }

    faceOfCharacter[character] = index;
    return index;
}

juce::Typeface::Ptr FallbackTypeface::faceAt (int index) const
{
    const juce::ScopedLock held (lock);
    return faces[index];
}

bool FallbackTypeface::drawsAllItself (const juce::String& text)
{
    // Stops at the first character needing another face; empty text counts as drawn by the primary
    // alone.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (faceIndexFor (t.getAndAdvance()) != 0)
            return false;
    return true;
}

juce::Array<FallbackTypeface::Run> FallbackTypeface::runsOf (const juce::String& text)
{
    juce::Array<Run> runs;
    auto start = text.getCharPointer();
    // -1 means no run is open yet, so empty text yields no runs.
    int face = -1;
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto here = t;
        const int next = faceIndexFor (t.getAndAdvance());
        // A run closes when the face changes: "ab€c", with € needing face 1, gives runs (0, "ab"),
        // (1, "€"), (0, "c").
        if (next != face && face >= 0)
        {
            runs.add ({ face, faceAt (face), juce::String (start, here) });
            start = here;
        }
        face = next;
    }
    if (face >= 0)
        runs.add ({ face, faceAt (face), juce::String (start, text.getCharPointer().findTerminatingNull()) });
    return runs;
}

std::pair<juce::Typeface*, int> FallbackTypeface::decode (int glyphNumber) const
{
    // Negative numbers and numbers with no face index above bit 21 go to the primary unchanged.
    const int index = glyphNumber < 0 ? 0 : glyphNumber >> faceShift;
    const juce::ScopedLock held (lock);
    // An index past the face list also falls back to the primary, keeping the whole number.
    if (index == 0 || index >= faces.size())
        return { primary.get(), glyphNumber };
    return { faces.getUnchecked (index), glyphNumber & ownNumberMask };
}

float FallbackTypeface::getAscent() const
{
    // Metrics come from the primary alone, so line spacing does not change when other faces fill
    // in.
    return primary->getAscent();
}

float FallbackTypeface::getDescent() const
{
    return primary->getDescent();
}

float FallbackTypeface::getHeightToPointsFactor() const
{
    return primary->getHeightToPointsFactor();
}

bool FallbackTypeface::isHinted() const
{
    return primary->isHinted();
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    const Visit visit (this);
    if (visit.isReturning())
        return 0.0f;

    float width = 0.0f;
    // Each run is measured by its own face, with no kerning across run boundaries.
    for (const auto& run : runsOf (text))
        width += run.typeface->getStringWidth (run.text);
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    const Visit visit (this);
    if (visit.isReturning())
        return;

    const auto runs = runsOf (text);
    if (runs.size() == 1 && runs.getReference (0).index == 0)
    {
        // All of it the primary face's: laid out exactly as that face lays it out, kerning and all.
        primary->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    float x = 0.0f;
    // The list holds one more offset than there are glyphs: the start, then each glyph's end.
    xOffsets.add (x);
    for (const auto& run : runs)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        run.typeface->getGlyphPositions (run.text, runGlyphs, runOffsets);
        if (runOffsets.size() != runGlyphs.size() + 1)
            continue;

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            const int own = runGlyphs.getUnchecked (i);
            // A borrowed face's numbers must fit in 21 bits, or the mask would cut them.
            jassert (run.index == 0 || (own & ~ownNumberMask) == 0);
            glyphs.add (run.index == 0 ? own : (run.index << faceShift) | (own & ownNumberMask));
            // Each run's offsets are shifted by the width placed so far: a run with offsets 0, 5,
            // 10 starting at x = 0 adds 5 and 10, and the next run starts at 10.
            xOffsets.add (x + runOffsets.getUnchecked (i + 1));
        }
        x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const Visit visit (this);
    if (visit.isReturning())
        return false;

    // The face index in the glyph number picks the face that made it.
    const auto [face, own] = decode (glyphNumber);
    return face->getOutlineForGlyph (own, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const Visit visit (this);
    if (visit.isReturning())
        return nullptr;

    const auto [face, own] = decode (glyphNumber);
    return face->getEdgeTableForGlyph (own, transform, fontHeight);
}
} // namespace kesh::ui
