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

protected:
    void clicked() override;

private:
    juce::String address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeHyperlink)
};
} // namespace kesh::ui
