#include "kesh/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesh::files
{
namespace
{
constexpr int writeAttempts = 6;
constexpr int readAttempts = 4;
constexpr auto writeRetryPause = std::chrono::milliseconds (25);
constexpr auto readRetryPause = std::chrono::milliseconds (15);

// A name no other thread will pick: each thread has its own generator, seeded once from the system.
juce::File temporarySiblingOf (const juce::File& target)
{
    thread_local std::mt19937_64 generator { std::random_device {}() ^ (std::uint64_t (std::random_device {}()) << 32) };
    char digits[24];
    std::snprintf (digits, sizeof (digits), "%" PRIx64, static_cast<std::uint64_t> (generator()));
    return target.getSiblingFile (target.getFileName() + "." + juce::String (digits) + ".tmp");
}

// 0 once every byte is written from the given position on, else the error that stopped it.
int writeAt (int fd, const char* data, size_t size, off_t at)
{
    while (size > 0)
    {
        const auto written = ::pwrite (fd, data, size, at);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return written < 0 ? errno : EIO;

        data += written;
        size -= static_cast<size_t> (written);
        at += written;
    }

    return 0;
}

// A file made to replace another takes that one's permissions, and its owner where we may set that (root
// may), so a save neither opens up a private file nor hands the user's file to whoever ran the host. The
// owner keeps reading and writing it: we check what we wrote, and the next save must work too.
void takeAttributesOf (int fd, const char* replaced)
{
    struct stat old {}, made {};

    if (::lstat (replaced, &old) != 0 || ! S_ISREG (old.st_mode) || ::fstat (fd, &made) != 0)
        return;

    if (old.st_uid != made.st_uid || old.st_gid != made.st_gid)
        (void) ::fchown (fd, old.st_uid, old.st_gid);

    (void) ::fchmod (fd, (old.st_mode & 0777) | S_IRUSR | S_IWUSR);
}

// One whole new file at a path no one reads yet; the data reaches the disk before we report success. 0 on
// success, else the error that stopped it.
int writeNewFile (const char* path, const juce::String& text, const char* replacing)
{
    // O_NOFOLLOW: never write through a link someone planted at our temporary name.
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (fd < 0)
        return errno;

    takeAttributesOf (fd, replacing);
    int error = writeAt (fd, text.toRawUTF8(), text.getNumBytesAsUTF8(), 0);

    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    return error;
}

bool isOutOfSpace (int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool readAt (int fd, char* data, size_t size, off_t at)
{
    while (size > 0)
    {
        const auto got = ::pread (fd, data, size, at);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        data += got;
        size -= static_cast<size_t> (got);
        at += got;
    }

    return true;
}

// Takes the disk space for a file of this size before anything is written, so the write can't run out of it
// half-way. Where the system can't reserve space, a write that fails is undone instead.
bool reserve (int fd, off_t size)
{
#if JUCE_LINUX || JUCE_BSD
    int error = 0;

    while (size > 0 && (error = ::posix_fallocate (fd, 0, size)) == EINTR)
    {
    }

    return error == 0;
#else
    juce::ignoreUnused (fd, size);
    return true;
#endif
}

// Writes over a file's own bytes, for when no temporary file can stand in for it. Room for the new text is
// reserved before an old byte is touched, and the whole old content is kept in memory. The old length and the
// old bytes past the new text stay until the new bytes are on the disk; only then is the file cut to its new
// length. Whatever fails, the old content goes back where it was (which needs no room the file didn't have),
// so the file holds either its old content or the new text.
bool overwrite (int fd, const juce::String& text, const detail::WriteHooks& hooks)
{
    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const auto* data = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    const off_t oldSize = info.st_size, newSize = static_cast<off_t> (size);
    std::vector<char> old (static_cast<size_t> (oldSize));

    if (! readAt (fd, old.data(), old.size(), 0))
        return false;

    const auto sync = [&] { return hooks.fsync ? hooks.fsync (fd) : (::fsync (fd) == 0 ? 0 : errno); };
    const auto backToOldLength = [&] {
        if (::fstat (fd, &info) == 0 && info.st_size != oldSize)
            (void) ::ftruncate (fd, oldSize);
    };

    if (! reserve (fd, newSize))
    {
        backToOldLength();
        return false;
    }

    const int error = hooks.writeInPlace ? hooks.writeInPlace (fd, data, size) : writeAt (fd, data, size, 0);

    if (error == 0 && sync() == 0 && (newSize >= oldSize || (::ftruncate (fd, newSize) == 0 && sync() == 0)))
        return true;

    (void) writeAt (fd, old.data(), old.size(), 0);
    backToOldLength();
    (void) sync();
    return false;
}

bool writeInPlace (const char* path, const juce::String& text, const detail::WriteHooks& hooks)
{
    bool created = false;
    int fd = ::open (path, O_RDWR | O_CLOEXEC);

    if (fd < 0 && errno == ENOENT)
        created = (fd = ::open (path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) >= 0;

    if (fd < 0)
        return false;

    const bool ok = overwrite (fd, text, hooks);
    struct stat ours {}, atPath {};

    // A file that wasn't there before is not left behind empty (unless another writer's has taken its place).
    if (! ok && created && ::fstat (fd, &ours) == 0 && ::lstat (path, &atPath) == 0 && ours.st_dev == atPath.st_dev
        && ours.st_ino == atPath.st_ino)
        ::unlink (path);

    return (::close (fd) == 0) && ok;
}

// What reading a file back shows.
enum class Found
{
    text,      // exactly the text written
    otherText, // something else, readable
    nothing    // missing, unreadable or blank
};

Found readBack (const juce::File& file, const juce::String& text)
{
    juce::String back;

    if (readText (file, back))
        return back == text ? Found::text : Found::otherText;

    // An empty text can't be read back, so an empty regular file is the best proof we get.
    return text.isEmpty() && file.existsAsFile() ? Found::text : Found::nothing;
}

bool verify (const juce::File& file, const juce::String& text)
{
    return readBack (file, text) == Found::text;
}

// Tells a file apart from one renamed over it.
struct FileIdentity
{
    dev_t device;
    ino_t inode;

    bool operator== (const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf (const char* path)
{
    struct stat info {};

    if (::lstat (path, &info) != 0)
        return std::nullopt;

    return FileIdentity { info.st_dev, info.st_ino };
}

enum class Route
{
    done,
    tryAgain,
    unusable,  // the temporary file can't be written whole or renamed
    outOfSpace // nor can the target: there is no room for the text, or the user's quota is used up
};

enum class ReadOutcome
{
    gotBytes,
    couldNotOpen,
    notAFile, // retrying can't help with this one or the next
    tooLarge
};

FileStamp stampFrom (const struct stat& info)
{
#if JUCE_MAC
    const auto& modified = info.st_mtimespec;
#else
    const auto& modified = info.st_mtim;
#endif
    return { static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino), static_cast<juce::int64> (info.st_size),
             static_cast<juce::int64> (modified.tv_sec) * 1000000000 + modified.tv_nsec };
}

ReadOutcome readOnce (const char* path, juce::int64 maxBytes, std::vector<char>& bytes, std::optional<FileStamp>* stamp = nullptr)
{
    // Non-blocking so that a FIFO planted at the path can't stall us in open().
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return ReadOutcome::couldNotOpen;

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return ReadOutcome::notAFile;
    }

    if (stamp != nullptr)
        *stamp = stampFrom (info);

    if (info.st_size > maxBytes)
    {
        ::close (fd);
        return ReadOutcome::tooLarge;
    }

    bytes.clear();
    bytes.reserve (static_cast<size_t> (info.st_size));
    char chunk[16384];

    for (;;)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        bytes.insert (bytes.end(), chunk, chunk + got);

        // The file may grow while we read it.
        if (static_cast<juce::int64> (bytes.size()) > maxBytes)
        {
            ::close (fd);
            return ReadOutcome::tooLarge;
        }
    }

    ::close (fd);
    return ReadOutcome::gotBytes;
}

// Exactly the text's bytes are in the file: the check of a temporary file before anyone can see it.
bool holdsExactly (const char* path, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    std::vector<char> bytes;

    return readOnce (path, static_cast<juce::int64> (size), bytes) == ReadOutcome::gotBytes && bytes.size() == size
           && std::equal (bytes.begin(), bytes.end(), text.toRawUTF8());
}

int systemRename (const char* from, const char* to)
{
    return ::rename (from, to);
}

// The well-formed UTF-8 sequences by their first byte: how many bytes follow, and the range of the second one
// (any further ones are 80..BF). This leaves out overlong forms, surrogates and anything above U+10FFFF.
struct Utf8Lead
{
    unsigned char first, last;
    size_t trailing;
    unsigned char low, high;
};

constexpr Utf8Lead utf8Leads[] {
    { 0xc2, 0xdf, 1, 0x80, 0xbf }, { 0xe0, 0xe0, 2, 0xa0, 0xbf }, { 0xe1, 0xec, 2, 0x80, 0xbf },
    { 0xed, 0xed, 2, 0x80, 0x9f }, { 0xee, 0xef, 2, 0x80, 0xbf }, { 0xf0, 0xf0, 3, 0x90, 0xbf },
    { 0xf1, 0xf3, 3, 0x80, 0xbf }, { 0xf4, 0xf4, 3, 0x80, 0x8f },
};

// Length of the well-formed UTF-8 sequence at data, or 0 when it is not one; skip then gets the bytes the
// invalid sequence spans (at least 1).
size_t validUtf8Length (const unsigned char* data, size_t left, size_t& skip) noexcept
{
    skip = 1;

    if (data[0] < 0x80)
        return 1;

    const auto* lead = std::find_if (std::begin (utf8Leads), std::end (utf8Leads),
                                     [first = data[0]] (const Utf8Lead& l) { return first >= l.first && first <= l.last; });

    if (lead == std::end (utf8Leads))
        return 0;

    size_t length = 1;
    auto low = lead->low, high = lead->high;

    while (length <= lead->trailing && length < left && data[length] >= low && data[length] <= high)
    {
        ++length;
        low = 0x80;
        high = 0xbf;
    }

    if (length == lead->trailing + 1)
        return length;

    // The start of a sequence that breaks off counts as one invalid sequence.
    skip = length;
    return 0;
}

// UTF-16 after its byte-order mark; UTF-8 otherwise, with each invalid sequence replaced by U+FFFD.
juce::String decodeText (const std::vector<char>& bytes, bool& replacedInvalidBytes)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes.data());
    size_t size = bytes.size();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, static_cast<int> (size));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    std::string utf8;
    utf8.reserve (size);

    for (size_t at = 0; at < size;)
    {
        size_t skip = 1;

        if (const auto length = validUtf8Length (data + at, size - at, skip); length > 0)
        {
            utf8.append (reinterpret_cast<const char*> (data + at), length);
            at += length;
        }
        else
        {
            utf8.append ("\xef\xbf\xbd");
            replacedInvalidBytes = true;
            at += skip;
        }
    }

    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

juce::File brokenCopy (const juce::File& file, int age)
{
    return file.getSiblingFile (file.getFileName() + ".bad" + (age == 0 ? juce::String() : "-" + juce::String (age)));
}

// Whether nothing at all is at the path (a dangling link counts as something).
bool isFree (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool renameFile (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool keepAsideIf (const juce::File& file, int copies, const std::function<bool()>& stillTheOneFound)
{
    std::vector<juce::File> places;

    for (int age = 0; age < copies; ++age)
        if (const auto copy = brokenCopy (file, age); isFree (copy) || isRegularFile (copy))
            places.push_back (copy);

    if (places.empty() || ! stillTheOneFound())
        return false;

    for (auto place = places.size() - 1; place > 0; --place)
        if (! isFree (places[place - 1]) && ! renameFile (places[place - 1], places[place]))
            return false;

    return stillTheOneFound() && renameFile (file, places.front());
}
} // namespace

juce::File dataRoot()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    return appData.getChildFile ("Application Support").getChildFile ("Keshware");
#else
    return appData.getChildFile ("Keshware");
#endif
}

bool writeText (const juce::File& file, const juce::String& text)
{
    return detail::writeText (file, text, detail::WriteHooks {});
}

std::optional<FileStamp> stampOf (const juce::File& file)
{
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return stampFrom (info);
}

bool keepAside (const juce::File& file, int copies)
{
    return keepAsideIf (file, copies, [] { return true; });
}

bool keepAside (const juce::File& file, int copies, const FileStamp& asRead)
{
    // Looked at again just before each step that can't be taken back.
    return keepAsideIf (file, copies, [&] { return stampOf (file) == asRead; });
}

juce::File writeTarget (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return file;

    char resolved[PATH_MAX];

    if (::realpath (path.toRawUTF8(), resolved) == nullptr || ::stat (resolved, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    return juce::File (juce::String (juce::CharPointer_UTF8 (resolved)));
}

bool isReadOnlyByOwner (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool readText (const juce::File& file, juce::String& out, juce::int64 maxBytes)
{
    return readTextResult (file, out, maxBytes).status == ReadStatus::text;
}

ReadResult readTextResult (const juce::File& file, juce::String& out, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    struct stat info {};

    if (::stat (path.toRawUTF8(), &info) != 0)
        return { (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::missing : ReadStatus::unreadable };

    if (S_ISDIR (info.st_mode))
        return { ReadStatus::unreadable };

    maxBytes = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max() - 1, maxBytes);
    std::vector<char> bytes;
    ReadResult result;

    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        switch (readOnce (path.toRawUTF8(), maxBytes, bytes, &result.stamp))
        {
            case ReadOutcome::notAFile: return { ReadStatus::unreadable };
            case ReadOutcome::tooLarge: return { ReadStatus::tooLarge, false, result.stamp };

            case ReadOutcome::couldNotOpen:
                // Gone for good, or there and not ours to read: only the last attempt's reason counts.
                result.status = (errno == ENOENT) ? ReadStatus::missing : ReadStatus::unreadable;
                break;

            case ReadOutcome::gotBytes:
                result.replacedInvalidBytes = false;
                out = decodeText (bytes, result.replacedInvalidBytes);

                if (out.trim().isNotEmpty())
                {
                    result.status = ReadStatus::text;
                    return result;
                }

                result.status = ReadStatus::blank;
                break;
        }

        std::this_thread::sleep_for (readRetryPause);
    }

    return result;
}

namespace detail
{
bool writeText (const juce::File& file, const juce::String& text, const WriteHooks& hooks)
{
    const auto target = file.getFullPathName();

    if (target.isEmpty())
        return false;

    const auto temporary = temporarySiblingOf (file).getFullPathName();
    const auto* tempPath = temporary.toRawUTF8();
    const auto* targetPath = target.toRawUTF8();

    const auto writeTemporary = [&] { return hooks.writeTemporary ? hooks.writeTemporary (tempPath, text)
                                                                  : writeNewFile (tempPath, text, targetPath); };
    const auto renameOntoTarget = [&] {
        errno = 0;

        if ((hooks.rename ? hooks.rename (tempPath, targetPath) : systemRename (tempPath, targetPath)) == 0)
            return 0;

        return errno != 0 ? errno : EIO;
    };
    const auto failed = [] (int error) { return isOutOfSpace (error) ? Route::outOfSpace : Route::unusable; };

    const auto throughTemporary = [&] {
        // Checked before the rename, so a file that went wrong is never shown to anyone.
        std::optional<FileIdentity> ours;

        if (const auto error = writeTemporary(); error != 0)
            return failed (error);

        if (! holdsExactly (tempPath, text) || ! (ours = identityOf (tempPath)).has_value())
            return Route::unusable;

        if (const auto error = renameOntoTarget(); error != 0)
            return failed (error);

        switch (readBack (file, text))
        {
            case Found::text: return Route::done;

            case Found::otherText:
                // Another writer's complete file was renamed over ours, after ours: the race is lost and its
                // text is the newer one. We leave it: writing ours again would put older content back and
                // let two writers keep replacing each other, and writing in place would show readers a
                // truncated file.
                if (const auto now = identityOf (targetPath); now.has_value() && now != ours)
                    return Route::done;

                break;

            case Found::nothing: break;
        }

        // Ours was deleted, emptied or changed in place since the rename: write it anew, again whole.
        return Route::tryAgain;
    };

    for (int attempt = 0; attempt < writeAttempts; ++attempt)
    {
        const auto route = throughTemporary();

        if (route == Route::done)
            return true;

        if (route == Route::unusable || route == Route::outOfSpace)
            ::unlink (tempPath);

        // Only when the temporary route can't work for another reason than space (a name too long for the file
        // system, a folder we may not write, a temporary file that doesn't read back) is the target itself
        // written and checked. A disk too full for the temporary file has no room for the text in place either.
        if (route == Route::unusable && writeInPlace (targetPath, text, hooks) && verify (file, text))
            return true;

        std::this_thread::sleep_for (writeRetryPause);
    }

    return false;
}
} // namespace detail
} // namespace kesh::files
