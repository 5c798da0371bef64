/*
 * Finds a system typeface that really draws a given character, so text can fall back to it.
 * hasGlyph rejects a face whose glyph for the character is missing, or matches in outline and
 * advance the glyph it gives a noncharacter, since some faces hand out their box under the
 * character's own number. On Linux and BSD, findFace asks fontconfig for scalable sans-serif faces
 * sorted by fit and loads the first few that claim the character. Elsewhere it walks a fixed list
 * of named faces. Every typeface goes through keptFace, a lock-guarded map keyed by name or file
 * path, so each is made once and shared across threads.
 */
#include "kesh/ui/SystemFaces.h"

#include <functional>
#include <map>

#if JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>
#endif

namespace kesh::ui
{
namespace
{
// A noncharacter: no font maps it, so every face answers it with its box.
constexpr juce::juce_wchar unmapped = 0xffff;

struct Glyph
{
    int number = -1;
    float advance = 0.0f;
};

Glyph glyphOf (juce::Typeface& face, juce::juce_wchar character)
{
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), numbers, offsets);
    // Without a glyph number or two offsets there is no advance to measure, and the default Glyph
    // (number -1) then fails hasGlyph's first check.
    if (numbers.isEmpty() || offsets.size() < 2)
        return {};
    // The advance is the gap between the glyph's start and the next position JUCE reports.
    return { numbers.getFirst(), offsets[1] - offsets[0] };
}

// Faces made so far, by where they came from: each is made once and shared by every text that needs it.
juce::Typeface::Ptr keptFace (const juce::String& key, const std::function<juce::Typeface::Ptr()>& make)
{
    static juce::CriticalSection lock;
    static std::map<juce::String, juce::Typeface::Ptr> faces;

    const juce::ScopedLock held (lock);
    if (const auto found = faces.find (key); found != faces.end())
        return found->second;
    // A null result is stored too, so a face that failed to load is not tried again.
    return faces[key] = make();
}

juce::Typeface::Ptr namedFace (const juce::String& family, const juce::String& style)
{
    return keptFace ("name:" + family + "/" + style,
                     [&] { return juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 10.0f)); });
}

#if JUCE_LINUX || JUCE_BSD
// A CJK face weighs tens of megabytes; nothing larger is read.
constexpr juce::int64 maxFaceBytes = 64 * 1024 * 1024;
// Faces fontconfig offers that turn out not to draw the character before the search gives up.
constexpr int maxTries = 4;

// JUCE finds by name only the faces of single-face files; a face that comes first in a collection (.ttc, as most
// CJK faces ship) is read from its file.
juce::Typeface::Ptr loadFace (const juce::String& family, const juce::String& style, const juce::File& file, int index)
{
    static const auto namedByJuce = juce::Font::findAllTypefaceNames();
    // Faces JUCE lists by family are made by name. Others are read from their file, but only when
    // they are the first face in it.
    if (namedByJuce.contains (family))
        return namedFace (family, style);
    if (index != 0)
        return {};

    return keptFace ("file:" + file.getFullPathName(), [&]() -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;
        // An oversized, unreadable or empty file gives null, and keptFace keeps that null.
        if (file.getSize() > maxFaceBytes || ! file.loadFileAsData (data) || data.isEmpty())
            return {};
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    });
}

juce::String textOf (FcPattern* font, const char* property)
{
    FcChar8* value = nullptr;
    // An absent or null property gives an empty string rather than a null pointer.
    if (FcPatternGetString (font, property, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (value));
}

bool mapsCharacter (FcPattern* font, juce::juce_wchar character)
{
    FcCharSet* characters = nullptr;
    return FcPatternGetCharSet (font, FC_CHARSET, 0, &characters) == FcResultMatch
           && FcCharSetHasChar (characters, (FcChar32) character);
}

juce::Typeface::Ptr findFace (juce::juce_wchar character, bool bold)
{
    FcPattern* wanted = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar (characters, (FcChar32) character);
    // The pattern asks for a scalable sans-serif face of the wanted weight that holds the
    // character. The two substitute calls then fill in the configured and default properties
    // before sorting.
    FcPatternAddString (wanted, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddCharSet (wanted, FC_CHARSET, characters);
    FcPatternAddInteger (wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool (wanted, FC_SCALABLE, FcTrue);
    FcConfigSubstitute (nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute (wanted);

    FcResult result = FcResultNoMatch;
    // With trimming off the sorted set holds every font in order of fit, many without the
    // character, hence the check in the loop.
    FcFontSet* sorted = FcFontSort (nullptr, wanted, FcFalse, nullptr, &result);
    juce::Typeface::Ptr chosen;

    // Only fonts whose charset claims the character count against maxTries: with 4, a fifth
    // claiming font is never loaded.
    for (int i = 0, tries = 0; sorted != nullptr && i < sorted->nfont && tries < maxTries && chosen == nullptr; ++i)
    {
        auto* font = sorted->fonts[i];
        if (! mapsCharacter (font, character))
            continue;

        int index = 0;
        // If FC_INDEX is absent, index stays 0 and the face counts as the first in its file.
        FcPatternGetInteger (font, FC_INDEX, 0, &index);
        ++tries;
        if (auto face = loadFace (textOf (font, FC_FAMILY), textOf (font, FC_STYLE), juce::File (textOf (font, FC_FILE)), index);
            face != nullptr && hasGlyph (*face, character))
            chosen = face;
    }

    // Every fontconfig object made here is destroyed before returning, whether or not a face was
    // chosen.
    if (sorted != nullptr)
        FcFontSetDestroy (sorted);
    FcCharSetDestroy (characters);
    FcPatternDestroy (wanted);
    return chosen;
}
#else
juce::String styleFor (bool bold)
{
    return bold ? "Bold" : "Regular";
}

juce::Typeface::Ptr findFace (juce::juce_wchar character, bool bold)
{
    static const char* const namedFaces[] = {
 #if JUCE_MAC
        "Hiragino Sans", "PingFang SC", "Apple SD Gothic Neo", "Arial Unicode MS"
 #else
        "Segoe UI", "Yu Gothic UI", "Microsoft YaHei UI", "Malgun Gothic", "Nirmala UI", "Segoe UI Symbol"
 #endif
    };

    for (auto* name : namedFaces)
        if (auto face = namedFace (name, styleFor (bold)); face != nullptr && hasGlyph (*face, character))
            return face;
    return {};
}
#endif
} // namespace

bool hasGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    const auto glyph = glyphOf (face, character);
    // Glyph 0 is the font's missing-glyph slot, and -1 means no glyph was returned.
    if (glyph.number <= 0)
        return false;

    const auto box = glyphOf (face, unmapped);
    if (box.number == glyph.number)
        return false;

    juce::Path outline, boxOutline;
    face.getOutlineForGlyph (glyph.number, outline);
    face.getOutlineForGlyph (box.number, boxOutline);
    // A glyph with the box's outline and advance is the box under another number, so it counts as
    // missing.
    return ! (outline == boxOutline && juce::approximatelyEqual (glyph.advance, box.advance));
}

juce::Typeface::Ptr systemFaceFor (juce::juce_wchar character, bool bold)
{
    return findFace (character, bold);
}
} // namespace kesh::ui
