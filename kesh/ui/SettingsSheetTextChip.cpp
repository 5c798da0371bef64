/*
 * Draws a text button as a sunken well that is darker while pressed. Its text is centred in
 * 13-point type, in full text colour when highlighted and muted otherwise.
 */
#include "kesh/ui/SettingsSheetTextChip.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
SettingsSheet::TextChip::TextChip (const juce::String& name) : juce::Button (name) {}

SettingsSheet::TextChip::~TextChip() = default;

void SettingsSheet::TextChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawInset (g, getLocalBounds().toFloat(), 4.0f, down ? juce::Colour (0xff15161a) : colours::well);
    g.setFont (font (13.0f, true));
    g.setColour (highlighted ? colours::text : colours::textMuted);
    drawText (g, getButtonText(), getLocalBounds().toFloat(), juce::Justification::centred, true);
}
} // namespace kesh::ui
