#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

// The maker's small file layer shared by presets and settings. Plain functions; failures are boolean results.
namespace kesh::files
{
// Largest file readText accepts by default (and so the largest text writeText can check); our text files are
// small, and the decoder takes an int size.
inline constexpr juce::int64 defaultMaxBytes = 64 * 1024 * 1024;

// The maker's per-user folder ("Keshware" in the user's application-data folder). Named, not created.
juce::File dataRoot();

// Writes text as UTF-8 through a synced temporary sibling, checked and then renamed over the target (the new
// file keeps the old one's permissions), and reads the target back. Another writer's complete file renamed
// over ours in the meantime is left in place: that writer came later. Only when the temporary file can't be
// written or renamed for another reason than a full disk or quota is the target written in place, and then
// only once the room for the text is reserved; a write that fails puts the old bytes back. So whatever fails,
// the target holds its old content or the whole text. Up to six attempts, 25 ms apart. True when the file held
// exactly text afterwards, or was replaced whole by a later writer.
bool writeText (const juce::File& file, const juce::String& text);

// The file that writing to this path replaces so that a link at the path stays: the path itself when it is
// not a link, the regular file a link leads to (all links resolved), or an empty File when the link leads
// nowhere or to anything else (a folder, a FIFO), which is left alone.
juce::File writeTarget (const juce::File& file);

// Whether the file's owner made it read-only (their own write permission is off): such a file is never
// written, whoever runs the host (root may write any file).
bool isReadOnlyByOwner (const juce::File& file);

// What tells a file apart from another put at its path since, or from itself changed since.
struct FileStamp
{
    std::uint64_t device = 0, inode = 0;
    juce::int64 size = 0, modifiedNs = 0;

    bool operator== (const FileStamp&) const = default;
};

// The stamp of what is at the path (a link itself, not what it leads to); nothing when nothing is there.
std::optional<FileStamp> stampOf (const juce::File& file);

// Keeps a file that can't be read as it should aside for the user rather than letting it be overwritten: it is
// renamed to "<name>.bad", older copies moving on to ".bad-1" and so on, so only the oldest of `copies` is
// dropped. A name held by anything but a plain file is someone else's and is skipped. False when the file could
// not be kept; it must not be replaced then.
bool keepAside (const juce::File& file, int copies);

// The same for the file that was read and found broken: only while the path still holds that very file,
// unchanged, is it set aside. False too when another file has taken its place or it changed: that is for
// reading again, not for setting aside.
bool keepAside (const juce::File& file, int copies, const FileStamp& asRead);

// Reads a regular file (UTF-8, or UTF-16 with a byte-order mark), riding out a moment where it is being replaced.
// True when it held more than blanks; out gets the content as read. Files over maxBytes are refused. UTF-8 is
// never taken for another encoding: each invalid sequence becomes U+FFFD and every valid character stays as it is.
bool readText (const juce::File& file, juce::String& out, juce::int64 maxBytes = defaultMaxBytes);

// What a read found, for callers that must tell a file they may not read from one that isn't there.
enum class ReadStatus
{
    text,       // more than blanks
    blank,      // a readable file holding nothing but blanks
    missing,    // nothing at the path
    unreadable, // something is there but can't be read: no permission, or a folder or other non-file
    tooLarge
};

struct ReadResult
{
    ReadStatus status = ReadStatus::missing;
    bool replacedInvalidBytes = false; // the UTF-8 held invalid sequences, now U+FFFD
    std::optional<FileStamp> stamp;    // of the file whose content was read (a link's file), when one was
};

// readText with the reason behind its answer; readText is true exactly when the status is text.
ReadResult readTextResult (const juce::File& file, juce::String& out, juce::int64 maxBytes = defaultMaxBytes);

namespace detail
{
// Lets tests stand in for steps of the temporary route, so its failures and lost races can be reached.
struct WriteHooks
{
    std::function<int (const char* from, const char* to)> rename;                 // 0 on success, like ::rename
    std::function<int (const char* path, const juce::String& text)> writeTemporary; // 0 when written, else an errno
    std::function<int (int fd, const char* data, size_t size)> writeInPlace;         // the text over the target's start: 0 or an errno
    std::function<int (int fd)> fsync;                                               // of the target written in place: 0 or an errno
};

bool writeText (const juce::File& file, const juce::String& text, const WriteHooks& hooks);
} // namespace detail
} // namespace kesh::files
