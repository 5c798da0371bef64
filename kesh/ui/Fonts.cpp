#include "kesh/ui/Fonts.h"

#include <KeshFonts.h>

namespace kesh::ui
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

const juce::Typeface::Ptr& regularFace()
{
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansRegular_ttf, KeshFonts::OpenSansRegular_ttfSize);
    return face;
}

const juce::Typeface::Ptr& semiboldFace()
{
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansSemibold_ttf, KeshFonts::OpenSansSemibold_ttfSize);
    return face;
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
    return fontFrom (regularFace(), size);
}
} // namespace kesh::ui
