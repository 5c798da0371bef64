/*
 * Implements the settings sheet's stepper: two icon buttons at the ends of the control and the
 * current value drawn between them. Each button calls step with -1 or +1. step forwards that to
 * the owner's onStep and repaints, so paint fetches the changed value again from valueText.
 */
#include "kesh/ui/SettingsSheetStepper.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
SettingsSheet::Stepper::Stepper (std::function<juce::String()> text, std::function<void (int)> stepBy)
    : valueText (std::move (text)), onStep (std::move (stepBy))
{
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);
    minusButton.onClick = [this] { step (-1); };
    plusButton.onClick = [this] { step (+1); };
}

SettingsSheet::Stepper::~Stepper() = default;

void SettingsSheet::Stepper::step (int direction)
{
    jassert (onStep != nullptr); // a stepper needs its step function
    if (onStep)
        onStep (direction);
    repaint();
}

void SettingsSheet::Stepper::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int minusWidth = std::min (w, 28);
    // The plus button gets only what the minus one leaves: at 40 wide it is 12.
    const int plusWidth = std::min (w - minusWidth, 28);
    minusButton.setBounds (0, 0, minusWidth, h);
    plusButton.setBounds (w - plusWidth, 0, plusWidth, h);
}

void SettingsSheet::Stepper::paint (juce::Graphics& g)
{
    // The well starts 32 in from each end, clear of the 28-wide buttons.
    const juce::Rectangle<float> well (32.0f, 0.0f, (float) std::max (getWidth() - 64, 0), (float) getHeight());
    drawInset (g, well, 4.0f, colours::well);
    if (valueText)
    {
        g.setFont (font (13.0f, true));
        g.setColour (colours::text);
        drawText (g, valueText(), well, juce::Justification::centred, true);
    }
}
} // namespace kesh::ui
