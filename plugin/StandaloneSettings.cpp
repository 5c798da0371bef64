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

    return kesh::isPlainXml (text, xmlBounds);
}

bool StandaloneSettings::keepAsideIfUnsafe (const juce::File& file)
{
    return isSafeToRead (file) || kesh::files::keepAside (file, keptCopies);
}
