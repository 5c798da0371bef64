#include "kesh/ui/StockLookAndFeel.h"

#include "kesh/ui/FallbackTypeface.h"
#include "kesh/ui/SystemFaces.h"

#include <typeinfo>

namespace kesh::ui
{
StockLookAndFeel::StockLookAndFeel()
{
   #if ! JUCE_MAC // macOS shows its own dialogs, and draws text natively only in its own faces
    // Only in place of JUCE's own default: a look someone chose stays.
    if (typeid (juce::LookAndFeel::getDefaultLookAndFeel()) == typeid (juce::LookAndFeel_V4))
    {
        juce::LookAndFeel::setDefaultLookAndFeel (this);
        installed = true;
        // Faces already made for the old default would otherwise be used on.
        juce::Typeface::clearTypefaceCache();
    }
   #endif
}

StockLookAndFeel::~StockLookAndFeel()
{
    if (installed && &juce::LookAndFeel::getDefaultLookAndFeel() == this)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
}

juce::Typeface::Ptr StockLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto face = juce::LookAndFeel_V4::getTypefaceForFont (font);
    if (face == nullptr)
        return face;
    const bool bold = font.isBold();
    return new FallbackTypeface (face, [bold] (juce::juce_wchar c) { return systemFaceFor (c, bold); });
}
} // namespace kesh::ui
