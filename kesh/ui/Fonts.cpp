#include "kesh/ui/Fonts.h"

#include "kesh/ui/FallbackTypeface.h"
#include "kesh/ui/SystemFaces.h"

#include <KeshFonts.h>

namespace kesh::ui
{
namespace
{
// The embedded face draws what it has; what it lacks (a preset named in another script) comes from the system.
juce::Typeface::Ptr loadTypeface (const char* data, int size, bool bold)
{
    return new FallbackTypeface (juce::Typeface::createSystemTypefaceFor (data, (size_t) size),
                                 [bold] (juce::juce_wchar c) { return systemFaceFor (c, bold); });
}

const juce::Typeface::Ptr& regularFace()
{
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansRegular_ttf, KeshFonts::OpenSansRegular_ttfSize, false);
    return face;
}

const juce::Typeface::Ptr& semiboldFace()
{
    static const juce::Typeface::Ptr face = loadTypeface (KeshFonts::OpenSansSemibold_ttf, KeshFonts::OpenSansSemibold_ttfSize, true);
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
