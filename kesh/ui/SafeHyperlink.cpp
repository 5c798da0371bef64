#include "kesh/ui/SafeHyperlink.h"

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
} // namespace kesh::ui
