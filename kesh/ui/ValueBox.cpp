#include "kesh/ui/ValueBox.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
ValueBox::ValueBox()
{
    setJustificationType (juce::Justification::centred);
    setFont (kesh::ui::font (12.5f, true));
    setColour (juce::Label::textColourId, colours::text);
    setEditable (false, true, false);
    setTooltip ("Double-click to type a value");
}

ValueBox::~ValueBox() = default;

juce::Rectangle<int> ValueBox::textArea (int width, int height) noexcept
{
    return { 4, 0, std::max (width - 8, 0), height };
}

juce::TextEditor* ValueBox::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setJustification (getJustificationType());
    ed->setIndents (2, 0); // even margins (the editor keeps 2 pixels on the right), so centring is true
    return ed;
}

void ValueBox::paint (juce::Graphics& g)
{
    if (drawBackground)
        drawInset (g, getLocalBounds().toFloat(), cornerRadius, colours::well);

    // The open editor draws the text being typed.
    if (isBeingEdited())
        return;

    const auto colour = findColour (juce::Label::textColourId);
    g.setColour (isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.setFont (getFont());
    drawFittedText (g, getText(), textArea (getWidth(), getHeight()), getJustificationType(), 1);
}
} // namespace kesh::ui
