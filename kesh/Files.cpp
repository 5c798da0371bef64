#include "kesh/Files.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <limits>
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

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}

// One whole-file write on one path; the data reaches the disk before we report success.
bool writeWhole (const char* path, const juce::String& text, int extraFlags)
{
    const int fd = ::open (path, O_RDWR | O_CREAT | O_CLOEXEC | extraFlags, 0644);

    if (fd < 0)
        return false;

    bool ok = ::lseek (fd, 0, SEEK_SET) == 0 && ::ftruncate (fd, 0) == 0
              && writeAll (fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;

    ok = (::close (fd) == 0) && ok;
    return ok;
}

bool verify (const juce::File& file, const juce::String& text)
{
    juce::String back;

    if (readText (file, back))
        return back == text;

    // An empty text can't be read back, so an empty regular file is the best proof we get.
    return text.isEmpty() && file.existsAsFile();
}

enum class ReadOutcome
{
    gotBytes,
    couldNotOpen,
    refused // not a regular file, or too large: retrying can't help
};

ReadOutcome readOnce (const char* path, juce::int64 maxBytes, std::vector<char>& bytes)
{
    // Non-blocking so that a FIFO planted at the path can't stall us in open().
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return ReadOutcome::couldNotOpen;

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
    {
        ::close (fd);
        return ReadOutcome::refused;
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
            return ReadOutcome::refused;
        }
    }

    ::close (fd);
    return ReadOutcome::gotBytes;
}

int systemRename (const char* from, const char* to)
{
    return ::rename (from, to);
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

bool readText (const juce::File& file, juce::String& out, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    struct stat info {};

    if (::stat (path.toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return false;

    maxBytes = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max() - 1, maxBytes);
    std::vector<char> bytes;

    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        const auto outcome = readOnce (path.toRawUTF8(), maxBytes, bytes);

        if (outcome == ReadOutcome::refused)
            return false;

        if (outcome == ReadOutcome::gotBytes)
        {
            out = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));

            if (out.trim().isNotEmpty())
                return true;
        }

        std::this_thread::sleep_for (readRetryPause);
    }

    return false;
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

    // O_NOFOLLOW: never write through a link someone planted at our temporary name.
    const auto writeTemporary = [&] { return hooks.writeTemporary ? hooks.writeTemporary (tempPath, text)
                                                                  : writeWhole (tempPath, text, O_NOFOLLOW); };
    const auto renameOntoTarget = [&] { return (hooks.rename ? hooks.rename (tempPath, targetPath) : systemRename (tempPath, targetPath)) == 0; };

    for (int attempt = 0; attempt < writeAttempts; ++attempt)
    {
        if (writeTemporary() && renameOntoTarget() && verify (file, text))
            return true;

        // Any step of the temporary route failed: a name too long for the file system, a full disk, or
        // another writer's file renamed over ours. The target itself is written and checked instead.
        ::unlink (tempPath);

        if (writeWhole (targetPath, text, 0) && verify (file, text))
            return true;

        std::this_thread::sleep_for (writeRetryPause);
    }

    return false;
}
} // namespace detail
} // namespace kesh::files
