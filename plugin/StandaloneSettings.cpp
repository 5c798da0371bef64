#include "plugin/StandaloneSettings.h"

#include "kesh/Files.h"

#include <sys/stat.h>

namespace
{
// A FIFO or a device at the path would keep JUCE's reader waiting for ever.
bool isSpecialFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
}

// At most as many bytes as the element takes written out as text (escaping only adds to them), found without
// writing it out: a huge element is refused before it is.
size_t leastTextBytes (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return element.getText().getNumBytesAsUTF8();

    auto bytes = element.getTagName().getNumBytesAsUTF8();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        bytes += element.getAttributeName (i).getNumBytesAsUTF8() + element.getAttributeValue (i).getNumBytesAsUTF8();

    for (auto* child : element.getChildIterator())
        bytes += leastTextBytes (*child);

    return bytes;
}

// Each value as JUCE's properties file reads it: an entry holding an element keeps it as text, to be parsed again
// when asked for as XML.
bool valuesAreSafe (const juce::XmlElement& root)
{
    constexpr auto maxBytes = (size_t) StandaloneSettings::maxXmlValueBytes;

    if (! root.hasTagName ("PROPERTIES"))
        return true;

    for (auto* entry : root.getChildWithTagNameIterator ("VALUE"))
    {
        if (entry->getStringAttribute ("name").isEmpty())
            continue;

        const auto* element = entry->getFirstChildElement();

        // A text element is written out escaped, so it never reads as XML.
        if (element != nullptr && ! element->isTextElement() && leastTextBytes (*element) > maxBytes)
            return false;

        const auto value = element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : entry->getStringAttribute ("val");

        if (*value.getCharPointer().findEndOfWhitespace() == '<'
            && (value.getNumBytesAsUTF8() > maxBytes
                || ! kesh::isPlainXml (value, StandaloneSettings::xmlBounds)))
            return false;
    }

    return true;
}
} // namespace

bool StandaloneSettings::isSafeToRead (const juce::File& file)
{
    juce::String text;

    switch (kesh::files::readTextResult (file, text, maxFileBytes).status)
    {
        case kesh::files::ReadStatus::missing:
        case kesh::files::ReadStatus::blank:      return true;
        case kesh::files::ReadStatus::unreadable: return ! isSpecialFile (file);
        case kesh::files::ReadStatus::tooLarge:   return false;
        case kesh::files::ReadStatus::text:       break;
    }

    const auto xml = kesh::parseXmlText (text, xmlBounds);
    return xml != nullptr && valuesAreSafe (*xml);
}

bool StandaloneSettings::keepAsideIfUnsafe (const juce::File& file)
{
    return isSafeToRead (file) || kesh::files::keepAside (file, keptCopies);
}

std::unique_ptr<juce::PropertiesFile> StandaloneSettings::sessionOnly (const juce::PropertiesFile::Options& options)
{
    auto unsaved = options;
    unsaved.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (juce::File(), unsaved);
}
