#include "kesh/ui/SafeHyperlink.h"

#include "kesh/ui/SafeLaunch.h"

namespace kesh::ui
{
SafeHyperlink::SafeHyperlink() = default;
SafeHyperlink::~SafeHyperlink() = default;

void SafeHyperlink::setAddress (const juce::String& newAddress)
{
    address = newAddress;
    setURL (juce::URL (newAddress));
    setTooltip (newAddress);
}

void SafeHyperlink::clicked()
{
    openUrl (address);
}
} // namespace kesh::ui
