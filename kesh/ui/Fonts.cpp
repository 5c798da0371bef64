/*
 * Supplies the interface fonts from two embedded faces, each loaded once on first use. Each face
 * also gets one lazily built fallback typeface that draws missing characters from system faces.
 * fontFor uses the fallback only when the given font is on one of the embedded faces and its text
 * needs another face. Otherwise it returns the font unchanged.
 */
#include "kesh/ui/Fonts.h"

#include "kesh/ui/FallbackTypeface.h"
#include "kesh/ui/SystemFaces.h"

#include <KeshFonts.h>

namespace kesh::ui
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    // The face is built from font data held in memory.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

const juce::Typeface::Ptr& regularFace()
{
    // Because the face is a function-local static, every call returns the same pointer, which is
    // what lets fontFor tell embedded faces apart by comparison.
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansRegular_ttf, KeshFonts::OpenSansRegular_ttfSize);
    return face;
}

const juce::Typeface::Ptr& semiboldFace()
{
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansSemibold_ttf, KeshFonts::OpenSansSemibold_ttfSize);
    return face;
}

// The interface face with what it lacks drawn from the system's faces.
FallbackTypeface& withFallback (bool bold)
{
    // Each fallback asks systemFaceFor for the weight it was built with.
    static const auto make = [] (const juce::Typeface::Ptr& face, bool isBold)
    { return juce::ReferenceCountedObjectPtr<FallbackTypeface> (new FallbackTypeface (face, [isBold] (juce::juce_wchar c) { return systemFaceFor (c, isBold); })); };
    static const auto regular = make (regularFace(), false);
    static const auto semibold = make (semiboldFace(), true);
    return bold ? *semibold : *regular;
}

juce::Font fontFrom (const juce::Typeface::Ptr& face, float size)
{
    // Font clamps heights to its own limits (0.1 to 10000).
    return juce::Font (face).withHeight (size);
}
} // namespace

juce::Font font (float size, bool bold)
{
    return fontFrom (bold ? semiboldFace() : regularFace(), size);
}

juce::Font displayFont (float size, bool /*bold*/)
{
    // Only the Regular face is ever used here, whatever bold says.
    return fontFrom (regularFace(), size);
}

juce::Font fontFor (const juce::Font& interfaceFont, const juce::String& text)
{
    const auto face = interfaceFont.getTypefacePtr();
    // A font on any other face is not one this code can extend, so it is returned untouched.
    if (face != regularFace() && face != semiboldFace())
        return interfaceFont;

    auto& fallback = withFallback (face == semiboldFace());
    if (fallback.drawsAllItself (text))
        return interfaceFont;

    // Wraps the static fallback in a reference-counted pointer and copies height, horizontal scale
    // and kerning, so the text keeps the same size and spacing.
    return juce::Font (juce::Typeface::Ptr (&fallback))
        .withHeight (interfaceFont.getHeight())
        .withHorizontalScale (interfaceFont.getHorizontalScale())
        .withExtraKerningFactor (interfaceFont.getExtraKerningFactor());
}
} // namespace kesh::ui
