/*
 * Manages a data reference's three texts and its byte buffer through the platform allocator. Texts
 * are copied on construction and by each setter, and freed by releaseTexts. The buffer grows
 * through requestSize followed by allocateIfNeeded, and is freed only while ownsData is set. Moves
 * hand every pointer over and empty the source, so each text and owned buffer is freed by one
 * reference.
 */
#include "DataRef.h"

#include "Platform.h"

#include <new>
#include <utility>

namespace Loom
{

namespace
{
// Sizes the copy as strlen plus one for the terminator, so "gain" takes 5 bytes; a null text stays
// null.
char* copyText (const char* text)
{
    if (text == nullptr)
        return nullptr;
    auto& platform = *Platform::instance();
    auto* copy = static_cast<char*> (platform.malloc (platform.strlen (text) + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    return platform.strcpy (copy, text);
}

// The pointer is taken by reference and nulled after freeing, so a second call does nothing.
void freeText (char*& text) noexcept
{
    if (text != nullptr)
        Platform::instance()->free (text);
    text = nullptr;
}
} // namespace

DataRef::DataRef (const char* nameText, const char* secondTextValue, const char* typeTagText)
{
    // Free what was already copied when a later copy fails.
    try
    {
        name = copyText (nameText);
        secondText = copyText (secondTextValue);
        typeTag = copyText (typeTagText);
    }
    catch (...)
    {
        // Members start null and releaseTexts frees only non-null ones, so only the texts already
        // copied are freed.
        releaseTexts();
        throw;
    }
}

DataRef::~DataRef()
{
    // releaseData frees the buffer only when ownsData is set, so external bytes stay with their
    // owner.
    releaseData();
    releaseTexts();
}

DataRef::DataRef (DataRef&& other) noexcept
{
    takeFrom (other);
}

DataRef& DataRef::operator= (DataRef&& other) noexcept
{
    if (this != &other)
    {
        releaseData();
        releaseTexts();
        takeFrom (other);
    }
    return *this;
}

void DataRef::takeFrom (DataRef& other) noexcept
{
    name = std::exchange (other.name, nullptr);
    secondText = std::exchange (other.secondText, nullptr);
    typeTag = std::exchange (other.typeTag, nullptr);
    allocatedSize = std::exchange (other.allocatedSize, 0);
    requestedSize = std::exchange (other.requestedSize, 0);
    data = std::exchange (other.data, nullptr);
    touched = other.touched;
    ownsData = std::exchange (other.ownsData, false);
    clearRequested = false;
    internal = other.internal;
    index = std::exchange (other.index, -1);
    type = other.type;
}

void DataRef::setName (const char* text)
{
    // The new copy is made before the old text is freed, so a failed copy throws with the old text
    // still in place.
    auto* copy = copyText (text);
    freeText (name);
    name = copy;
}

void DataRef::setSecondText (const char* text)
{
    auto* copy = copyText (text);
    freeText (secondText);
    secondText = copy;
}

void DataRef::setTypeTag (const char* text)
{
    auto* copy = copyText (text);
    freeText (typeTag);
    typeTag = copy;
}

void DataRef::requestSize (Index bytes) noexcept
{
    if (bytes > requestedSize)
        requestedSize = bytes;
}

void DataRef::allocateIfNeeded()
{
    if (requestedSize == 0)
        return;

    // Reallocates when growing or when the bytes are not owned. With 100 owned bytes and 160
    // requested, 160 zeroed bytes are made, the first 100 are copied over and the old block is
    // freed.
    if (allocatedSize < requestedSize || ! ownsData)
    {
        auto& platform = *Platform::instance();
        auto* fresh = static_cast<char*> (platform.calloc (requestedSize, 1));
        if (fresh == nullptr)
            throw std::bad_alloc();

        if (data != nullptr && ownsData)
        {
            platform.memcpy (fresh, data, allocatedSize);
            platform.free (data);
            clearRequested = false;
        }
        else
        {
            // Nothing was carried over, either because this is a first allocation or because
            // foreign bytes were left alone, so the clear flag is raised.
            clearRequested = true;
        }

        data = fresh;
        ownsData = true;
    }

    allocatedSize = requestedSize;
}

void DataRef::releaseData() noexcept
{
    if (ownsData && data != nullptr)
        Platform::instance()->free (data);
    data = nullptr;
    allocatedSize = 0;
    ownsData = false;
}

void DataRef::zeroData() noexcept
{
    if (data != nullptr && allocatedSize > 0)
        Platform::instance()->memset (data, 0, allocatedSize);
}

void DataRef::releaseTexts() noexcept
{
    freeText (name);
    freeText (secondText);
    freeText (typeTag);
}

} // namespace Loom
