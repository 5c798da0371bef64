#include "kesh/ui/SafeHyperlink.h"

#include "kesh/ui/Drawing.h"
#include "kesh/ui/SafeLaunch.h"

namespace kesh::ui
{
SafeHyperlink::SafeHyperlink() = default;
SafeHyperlink::~SafeHyperlink() = default;

void SafeHyperlink::setAddress (const juce::String& newAddress)
{
    // The base's URL stays unset: clicks never reach its shell launcher, and JUCE 7's URL assignment copies an
    // empty post-data block through memcpy with a null pointer, which the sanitizer builds reject.
    address = newAddress;
    setTooltip (newAddress);
}

void SafeHyperlink::clicked()
{
    openUrl (address);
}

void SafeHyperlink::setFont (const juce::Font& newFont, juce::Justification newJustification)
{
    textFont = newFont;
    textJustification = newJustification;
    juce::HyperlinkButton::setFont (newFont, false, newJustification);
}

void SafeHyperlink::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = findColour (textColourId);
    if (! isEnabled())
        g.setColour (colour.withMultipliedAlpha (0.4f));
    else
        g.setColour (highlighted ? colour.darker (down ? 1.3f : 0.4f) : colour);
    g.setFont (textFont);
    drawText (g, getButtonText(), getLocalBounds().reduced (1, 0).toFloat(),
              textJustification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
}
} // namespace kesh::ui
