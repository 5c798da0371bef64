#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A hyperlink that opens its address through openUrl: JUCE's own link passes the address through a shell on Linux.
// The address lives here, not in the base class's URL.
class SafeHyperlink : public juce::HyperlinkButton
{
public:
    SafeHyperlink();
    ~SafeHyperlink() override;

    // The address opened on click, kept exactly as given; it is also the tooltip.
    void setAddress (const juce::String& newAddress);
    const juce::String& getAddress() const noexcept { return address; }

    // The text's font and where it sits across; kept here too, since the base keeps its own to itself.
    void setFont (const juce::Font& newFont, juce::Justification newJustification);

protected:
    void clicked() override;
    // As the base paints its text, through the library's text drawing (the dot of an i stays apart at 100 %).
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::String address;
    juce::Font textFont { 14.0f, juce::Font::underlined };
    juce::Justification textJustification { juce::Justification::centred };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeHyperlink)
};
} // namespace kesh::ui
