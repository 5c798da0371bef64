#include "plugin/StandaloneSettings.h"

#include "kesh/Files.h"

#include <optional>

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

namespace
{
// How often a file that others keep replacing is checked again before it is left as it is.
constexpr int checks = 4;

// Whether JUCE may read the file; asChecked gets the stamp of what was checked, when something is there.
bool checkedSafe (const juce::File& file, std::optional<kesh::files::FileStamp>& asChecked)
{
    // A link's own stamp: setting aside moves the link, and another Standalone's save replaces it.
    asChecked = kesh::files::stampOf (file);
    juce::String text;
    const auto result = kesh::files::readTextResult (file, text, StandaloneSettings::maxFileBytes);

    if (! file.isSymbolicLink() && result.stamp.has_value())
        asChecked = result.stamp;

    switch (result.status)
    {
        case kesh::files::ReadStatus::missing:
        case kesh::files::ReadStatus::blank:      return true;
        case kesh::files::ReadStatus::unreadable: return ! isSpecialFile (file);
        case kesh::files::ReadStatus::tooLarge:   return false;
        case kesh::files::ReadStatus::text:       break;
    }

    const auto xml = kesh::parseXmlText (text, StandaloneSettings::xmlBounds);
    return xml != nullptr && valuesAreSafe (*xml);
}
} // namespace

bool StandaloneSettings::isSafeToRead (const juce::File& file)
{
    std::optional<kesh::files::FileStamp> asChecked;
    return checkedSafe (file, asChecked);
}

bool StandaloneSettings::keepAsideIfUnsafe (const juce::File& file)
{
    return keepAsideIfUnsafe (file, [] {});
}

bool StandaloneSettings::keepAsideIfUnsafe (const juce::File& file, const std::function<void()>& beforeSettingAside)
{
    // Only the very file that was checked is set aside: one another Standalone saved since is checked anew.
    for (int check = 0; check < checks; ++check)
    {
        std::optional<kesh::files::FileStamp> asChecked;

        if (checkedSafe (file, asChecked))
            return true;

        beforeSettingAside();

        if (asChecked.has_value() && kesh::files::keepAside (file, keptCopies, *asChecked))
            return true;

        if (kesh::files::stampOf (file) == asChecked)
            return false;
    }

    return false;
}

std::unique_ptr<juce::PropertiesFile> StandaloneSettings::sessionOnly (const juce::PropertiesFile::Options& options)
{
    auto unsaved = options;
    unsaved.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (juce::File(), unsaved);
}
