#include "kesh/Files.h"
#include "ScratchFolder.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace kesh;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    ASSERT_TRUE (file.replaceWithData (data, size));
}

// Exactly these bytes: replaceWithText would rewrite the line ends.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    writeBytes (file, bytes.data(), bytes.size());
}

// One open file read to its end, as an outside reader does (JUCE's loadFileAsString stops at the size of
// whatever the path names by then, which cuts a file short when another is renamed over it).
std::string plainRead (const juce::File& file)
{
    std::string bytes;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    char chunk[65536];

    for (ssize_t got; fd >= 0 && (got = ::read (fd, chunk, sizeof (chunk))) > 0;)
        bytes.append (chunk, (size_t) got);

    if (fd >= 0)
        ::close (fd);

    return bytes;
}

TEST (KeshFiles, DataRootIsTheMakersFolderInTheUsersApplicationData)
{
    const auto root = files::dataRoot();
    EXPECT_EQ (root.getFileName(), "Keshware");
#if JUCE_MAC
    EXPECT_EQ (root.getParentDirectory().getFileName(), "Application Support");
#else
    EXPECT_EQ (root.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#endif
}

TEST (KeshFiles, ReadTextCases)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        juce::int64 maxBytes;
        bool ok;
        juce::String out;
        double minMs, maxMs;
        files::ReadStatus status;
    };

    const unsigned char utf16[] = { 0xff, 0xfe, 'h', 0, 'i', 0 };
    // Without retries a read returns well before the 45 ms that the retries' sleeps alone take; the bound leaves
    // room for a loaded machine (a sanitized build on a busy CI runner).
    constexpr double quick = 40;

    const std::vector<Case> cases {
        { "missing", [] (const juce::File&) {}, files::defaultMaxBytes, false, "unchanged", 0, quick, files::ReadStatus::missing },
        { "folder", [] (const juce::File& f) { f.createDirectory(); }, files::defaultMaxBytes, false, "unchanged", 0, quick, files::ReadStatus::unreadable },
        { "empty", [] (const juce::File& f) { f.create(); }, files::defaultMaxBytes, false, "", 45, 1000, files::ReadStatus::blank },
        { "blanks", [] (const juce::File& f) { writeBytes (f, " \r\n\t"); }, files::defaultMaxBytes, false, " \r\n\t", 45, 1000, files::ReadStatus::blank },
        { "untrimmed", [] (const juce::File& f) { writeBytes (f, " a\n"); }, files::defaultMaxBytes, true, " a\n", 0, quick, files::ReadStatus::text },
        { "utf16", [&] (const juce::File& f) { writeBytes (f, utf16, sizeof (utf16)); }, files::defaultMaxBytes, true, "hi", 0, quick, files::ReadStatus::text },
        { "too large", [] (const juce::File& f) { writeBytes (f, "hello"); }, 4, false, "unchanged", 0, quick, files::ReadStatus::tooLarge },
        // A FIFO would block a plain open() until someone writes to it.
        { "fifo", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); }, files::defaultMaxBytes, false, "unchanged", 0, quick, files::ReadStatus::unreadable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file ("text");
        c.make (file);

        juce::String out = "unchanged";
        const auto start = nowMs();
        EXPECT_EQ (files::readText (file, out, c.maxBytes), c.ok);
        const auto took = nowMs() - start;

        EXPECT_EQ (out, c.out);
        EXPECT_GE (took, c.minMs);
        EXPECT_LE (took, c.maxMs);
        EXPECT_EQ (files::readTextResult (file, out, c.maxBytes).status, c.status);
    }
}

TEST (KeshFiles, ReadTextKeepsValidUtf8AndReplacesEachInvalidSequence)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* text; // UTF-8
        bool replaced;
    };

    // U+FFFD as UTF-8.
#define U_FFFD "\xef\xbf\xbd"
    const std::vector<Case> cases {
        { "one to four bytes", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x9b", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x9b", false },
        { "byte-order mark dropped", "\xef\xbb\xbf" "abc", "abc", false },
        { "one invalid byte keeps the rest", "\xc3\xbc \xff \xe6\x97\xa5", "\xc3\xbc " U_FFFD " \xe6\x97\xa5", true },
        { "Latin-1", "Gr\xfc\xdf" "e", "Gr" U_FFFD U_FFFD "e", true },
        { "lone continuation byte", "a\x80" "b", "a" U_FFFD "b", true },
        { "overlong slash", "\xc0\xaf", U_FFFD U_FFFD, true },
        { "surrogate", "\xed\xa0\x80", U_FFFD U_FFFD U_FFFD, true },
        { "above U+10FFFF", "\xf4\x90\x80\x80", U_FFFD U_FFFD U_FFFD U_FFFD, true },
        { "sequence cut short inside", "\xe6\x97" "x", U_FFFD "x", true },
        { "sequence cut short at the end", "ok\xf0\x9f\x8e", "ok" U_FFFD, true },
        { "a single invalid byte", "\xe9", U_FFFD, true },
    };
#undef U_FFFD

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file ("text");
        writeBytes (file, c.bytes);

        juce::String out;
        const auto result = files::readTextResult (file, out);
        EXPECT_EQ (result.status, files::ReadStatus::text);
        EXPECT_EQ (out, juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_EQ (result.replacedInvalidBytes, c.replaced);
    }
}

TEST (KeshFiles, WriteTextCases)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (const ScratchFolder&)> target;
        juce::String text;
        bool ok;
        double minMs;
    };

    const auto plain = [] (const ScratchFolder& s) { return s.file ("target"); };

    const std::vector<Case> cases {
        { "new file", plain, juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f\r\nline")), true, 0 },
        { "replaces a longer file", [] (const ScratchFolder& s) { s.file ("target").replaceWithText (juce::String::repeatedString ("x", 5000)); return s.file ("target"); }, "short", true, 0 },
        // An empty file can't be read back, yet it is exactly what was asked for.
        { "empty text", plain, "", true, 0 },
        // Blanks are written but never read back as content, so every attempt fails its check.
        { "blanks only", plain, "  \n", false, 150 },
        { "missing folder", [] (const ScratchFolder& s) { return s.file ("absent").getChildFile ("target"); }, "text", false, 150 },
        { "target is a folder", [] (const ScratchFolder& s) { s.file ("target").createDirectory(); return s.file ("target"); }, "text", false, 150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = c.target (scratch);

        const auto start = nowMs();
        EXPECT_EQ (files::writeText (file, c.text), c.ok);
        EXPECT_GE (nowMs() - start, c.minMs);

        if (file.existsAsFile())
            EXPECT_EQ (file.loadFileAsString(), c.text);
        else
            EXPECT_FALSE (c.ok);

        for (const auto& name : scratch.names())
            EXPECT_FALSE (name.endsWith (".tmp")) << name;
    }
}

TEST (KeshFiles, FailedRenameFallsBackToWritingInPlace)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("target");
    file.replaceWithText ("old content");

    std::vector<std::string> temporaries;
    files::detail::WriteHooks hooks;
    hooks.rename = [&] (const char* from, const char*) {
        temporaries.emplace_back (from);
        return -1;
    };

    EXPECT_TRUE (files::detail::writeText (file, "new", hooks));
    EXPECT_EQ (file.loadFileAsString(), "new");
    EXPECT_EQ (scratch.names(), juce::StringArray ("target"));

    // The target's name, a dot, a random number in lower-case hexadecimal without leading zeros, ".tmp".
    ASSERT_EQ (temporaries.size(), 1u);
    const std::regex pattern (file.getFullPathName().toStdString() + "\\.[1-9a-f][0-9a-f]*\\.tmp");
    EXPECT_TRUE (std::regex_match (temporaries[0], pattern)) << temporaries[0];
}

TEST (KeshFiles, TemporaryRouteThatCannotWorkWritesTheTargetItself)
{
    struct Case
    {
        const char* name;
        juce::String fileName;
        std::function<void (files::detail::WriteHooks&, const juce::File& target)> hook;
    };

    // The temporary name adds a dot, up to 16 digits and ".tmp" to a name the file system just takes.
    const auto longName = juce::String::repeatedString ("n", 250);

    const std::vector<Case> cases {
        { "temporary name too long for the file system", longName, [] (files::detail::WriteHooks&, const juce::File&) {} },
        { "temporary write fails", "target", [] (files::detail::WriteHooks& h, const juce::File&) {
              h.writeTemporary = [] (const char*, const juce::String&) { return EIO; }; } },
        { "temporary write goes wrong unnoticed", "target", [] (files::detail::WriteHooks& h, const juce::File&) {
              h.writeTemporary = [] (const char* path, const juce::String&) { return juce::File (path).replaceWithText ("garbled") ? 0 : EIO; }; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file (c.fileName);
        ASSERT_TRUE (file.appendText ("old content")); // JUCE's own replacement would need a longer name
        files::detail::WriteHooks hooks;
        c.hook (hooks, file);

        EXPECT_TRUE (files::detail::writeText (file, "new", hooks));
        EXPECT_EQ (file.loadFileAsString(), "new");
        EXPECT_EQ (scratch.names(), juce::StringArray (c.fileName));
    }
}

// A full disk: the temporary file finds no room, nor does a target written in place (a name too long for a
// temporary sibling). The old file stays byte for byte unless the new text is there whole.
TEST (KeshFiles, FullDiskNeverCostsTheOldFile)
{
    if (! SmallDisk::mayMountHere())
        return;

    struct Case
    {
        const char* name;
        juce::String fileName;
        int newBytes;
        bool ok;
    };

    const auto longName = juce::String::repeatedString ("n", 250);

    // The old file fills one block of the file system; a longer text needs a second.
    const std::vector<Case> cases {
        { "through a temporary file", "target", 5000, false },
        { "in place, a longer text", longName, 5000, false },
        { "in place, a shorter text needs no room", longName, 1000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SmallDisk disk (256);
        const auto file = disk.file (c.fileName);
        const std::string old (4000, 'o');
        ASSERT_TRUE (file.appendData (old.data(), old.size())); // JUCE's own replacement would need a longer name
        disk.fill();

        const auto text = juce::String::repeatedString ("t", c.newBytes);
        EXPECT_EQ (files::writeText (file, text), c.ok);
        EXPECT_EQ (plainRead (file), c.ok ? text.toStdString() : old);
        EXPECT_EQ (juce::File (disk.folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

// The faults of a full disk without one: a temporary file refused for lack of room or quota is never followed
// by a write in place, and a write in place that runs out of room half-way puts the old bytes back.
TEST (KeshFiles, WriteThatRunsOutOfRoomLeavesTheOldBytes)
{
    struct Case
    {
        const char* name;
        juce::String fileName;
        int temporaryError; // 0: the temporary route as it is
        size_t oldBytes;    // 0: no file yet
        int newBytes;
        bool writesInPlace;
    };

    // A name too long for a temporary sibling sends the text in place.
    const auto longName = juce::String::repeatedString ("n", 250);

    const std::vector<Case> cases {
        { "temporary file finds no room", "target", ENOSPC, 4000, 6000, false },
        { "temporary file over quota", "target", EDQUOT, 4000, 6000, false },
        { "in place, a longer text", longName, 0, 4000, 6000, true },
        { "in place, a shorter text", longName, 0, 4000, 1000, true },
        { "in place, no file yet", longName, 0, 0, 1000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file (c.fileName);
        const std::string old (c.oldBytes, 'o');

        if (c.oldBytes > 0)
        {
            ASSERT_TRUE (file.appendData (old.data(), old.size()));
        }

        int inPlaceWrites = 0;
        files::detail::WriteHooks hooks;

        if (c.temporaryError != 0)
            hooks.writeTemporary = [&] (const char* path, const juce::String& text) {
                juce::File (path).replaceWithText (text.substring (0, text.length() / 2));
                return c.temporaryError;
            };

        hooks.writeInPlace = [&] (int fd, const char* data, size_t size) {
            ++inPlaceWrites;
            EXPECT_EQ (::pwrite (fd, data, size / 2, 0), (ssize_t) (size / 2));
            return ENOSPC;
        };

        EXPECT_FALSE (files::detail::writeText (file, juce::String::repeatedString ("t", c.newBytes), hooks));
        EXPECT_EQ (inPlaceWrites > 0, c.writesInPlace);

        if (c.oldBytes > 0)
        {
            EXPECT_EQ (plainRead (file), old);
            EXPECT_EQ (scratch.names(), juce::StringArray (c.fileName));
        }
        else
        {
            EXPECT_EQ (scratch.names(), juce::StringArray());
        }
    }
}

// The temporary route refused, and the disk failing to make the text in place durable (EIO, or a full disk or quota
// reported only at write-back, as network and copy-on-write file systems do): every old byte and the old length
// come back, also when the text was shorter and the file already cut to it.
TEST (KeshFiles, InPlaceWriteThatCannotBeMadeDurableLeavesTheOldFile)
{
    struct Case
    {
        const char* name;
        int newBytes;
        int failingSync; // which sync of an attempt fails: 1 after the text, 2 after cutting to its length; 0 none
        int error;
    };

    constexpr int oldBytes = 1200;
    const std::vector<Case> cases {
        { "shorter, the text not durable", 3, 1, EIO },
        { "shorter, the text not durable, no room at write-back", 3, 1, ENOSPC },
        { "shorter, the cut not durable", 3, 2, EIO },
        { "shorter, over quota at write-back of the cut", 700, 2, EDQUOT },
        { "of the same length", oldBytes, 1, EIO },
        { "longer", 3000, 1, ENOSPC },
        { "shorter, nothing fails", 3, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file ("target");
        std::string old;

        for (int i = 0; i < oldBytes; ++i)
            old += (char) ('A' + i % 26);

        writeBytes (file, old);

        int syncs = 0;
        files::detail::WriteHooks hooks;
        hooks.writeTemporary = [] (const char*, const juce::String&) { return EIO; };
        hooks.writeInPlace = [&] (int fd, const char* data, size_t size) {
            syncs = 0;
            return ::pwrite (fd, data, size, 0) == (ssize_t) size ? 0 : errno;
        };
        hooks.fsync = [&] (int fd) { return ++syncs == c.failingSync ? c.error : (::fsync (fd) == 0 ? 0 : errno); };

        const auto text = juce::String::repeatedString ("n", c.newBytes);
        EXPECT_EQ (files::detail::writeText (file, text, hooks), c.failingSync == 0);
        EXPECT_EQ (plainRead (file), c.failingSync == 0 ? text.toStdString() : old);
        EXPECT_EQ (scratch.names(), juce::StringArray ("target"));
    }
}

// What happens to the target just after our rename lands, once; the write must never go back to the target in place.
TEST (KeshFiles, RaceLostAfterTheRenameIsNeverMendedInPlace)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> meanwhile;
        juce::String after;
        int renames;
    };

    const std::vector<Case> cases {
        // A later writer's whole file is the newer one: it stays.
        { "another writer's file renamed over ours", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("the other writer's text")); }, "the other writer's text", 1 },
        { "ours deleted", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); }, "new", 2 },
        { "ours changed in place", [] (const juce::File& f) { ASSERT_TRUE (f.appendText (" and more")); }, "new", 2 },
        { "an empty file renamed over ours", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("")); }, "new", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file ("target");
        ASSERT_TRUE (file.replaceWithText ("old content"));

        int renames = 0;
        files::detail::WriteHooks hooks;
        hooks.rename = [&] (const char* from, const char* to) {
            const int result = std::rename (from, to);

            if (renames++ == 0)
                c.meanwhile (file);

            return result;
        };

        EXPECT_TRUE (files::detail::writeText (file, "new", hooks));
        EXPECT_EQ (file.loadFileAsString(), c.after);
        EXPECT_EQ (renames, c.renames);
        EXPECT_EQ (scratch.names(), juce::StringArray ("target"));
    }
}

// Setting aside the broken file that was read: only while that very file, unchanged, is at the path.
TEST (KeshFiles, KeepAsideTakesOnlyTheFileThatWasRead)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> meanwhile;
        bool kept;
        const char* left; // at the path afterwards; nullptr: nothing
    };

    const std::vector<Case> cases {
        { "unchanged", [] (const juce::File&) {}, true, nullptr },
        { "another file renamed over it", [] (const juce::File& f) { ASSERT_TRUE (files::writeText (f, "good")); }, false, "good" },
        { "changed in place", [] (const juce::File& f) { ASSERT_TRUE (f.appendText (" and more")); }, false, "broken and more" },
        { "written again at the same size", [] (const juce::File& f) {
              ASSERT_TRUE (f.setLastModificationTime (f.getLastModificationTime() + juce::RelativeTime::seconds (1))); }, false, "broken" },
        { "gone", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); }, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto file = scratch.file ("target");
        ASSERT_TRUE (file.replaceWithText ("broken"));

        juce::String text;
        const auto read = files::readTextResult (file, text);
        ASSERT_TRUE (read.stamp.has_value());
        EXPECT_EQ (read.stamp, files::stampOf (file));
        c.meanwhile (file);

        EXPECT_EQ (files::keepAside (file, 5, *read.stamp), c.kept);
        EXPECT_EQ (scratch.file ("target.bad").existsAsFile(), c.kept);

        if (c.kept)
        {
            EXPECT_EQ (scratch.file ("target.bad").loadFileAsString(), "broken");
        }

        EXPECT_EQ (file.existsAsFile() ? file.loadFileAsString() : juce::String(), c.left != nullptr ? c.left : "");
        EXPECT_EQ (file.existsAsFile(), c.left != nullptr);
    }
}

// Two writers at once, as two hosts or two plug-in processes are: a reader's plain read only ever finds one of
// their whole texts, never an empty or half-written file.
TEST (KeshFiles, TwoWritersAtOnceNeverShowAReaderAPartialFile)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("shared");

    // Large enough that a write in place would be caught half-way.
    const std::vector<std::string> texts { "first " + std::string (100000, 'a') + " end", "second " + std::string (100000, 'b') + " end" };
    ASSERT_TRUE (files::writeText (file, texts[0]));

    std::atomic<bool> stop { false };
    std::atomic<int> writes { 0 }, failedWrites { 0 };
    std::vector<std::thread> writers;

    for (const auto& text : texts)
        writers.emplace_back ([&, text] {
            while (! stop)
            {
                ++writes;

                if (! files::writeText (file, text))
                    ++failedWrites;
            }
        });

    int reads = 0, bad = 0;

    for (const auto end = nowMs() + 500; nowMs() < end; ++reads)
        if (std::find (texts.begin(), texts.end(), plainRead (file)) == texts.end())
            ++bad;

    stop = true;

    for (auto& w : writers)
        w.join();

    EXPECT_GT (reads, 10);
    EXPECT_GT (writes, 4);
    EXPECT_EQ (failedWrites, 0);
    EXPECT_EQ (bad, 0) << "of " << reads << " reads";
    EXPECT_EQ (scratch.names(), juce::StringArray ("shared"));
}

TEST (KeshFiles, ReplacementKeepsTheFilesPermissionsAndOwner)
{
    // Only root can give a file to someone else, and so only root can see its owner kept.
    const auto* nobody = ::getuid() == 0 ? ::getpwnam ("nobody") : nullptr;

    for (const mode_t mode : { 0600, 0640, 0664 })
    {
        SCOPED_TRACE (::testing::Message() << std::oct << mode);
        ScratchFolder scratch;
        const auto file = scratch.file ("target");
        const auto* path = file.getFullPathName().toRawUTF8();
        ASSERT_TRUE (file.replaceWithText ("old content"));
        ASSERT_EQ (::chmod (path, mode), 0);

        if (nobody != nullptr)
        {
            ASSERT_EQ (::chown (path, nobody->pw_uid, nobody->pw_gid), 0);
        }

        struct stat before {}, after {};
        ASSERT_EQ (::stat (path, &before), 0);
        EXPECT_TRUE (files::writeText (file, "new"));
        ASSERT_EQ (::stat (path, &after), 0);

        EXPECT_NE (after.st_ino, before.st_ino); // replaced, not written in place
        EXPECT_EQ (after.st_mode & 0777, mode);
        EXPECT_EQ (after.st_uid, before.st_uid);
        EXPECT_EQ (after.st_gid, before.st_gid);
    }
}

TEST (KeshFiles, ReaderRacingAWriterOnlySeesWholeFiles)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("shared");
    constexpr int versions = 4;

    // Large enough that a write in place would be caught half-way.
    std::vector<juce::String> texts;
    for (int i = 0; i < versions; ++i)
        texts.push_back ("begin " + juce::String (i) + juce::String::repeatedString (juce::String::charToString ('a' + i), 200000) + " end");

    ASSERT_TRUE (files::writeText (file, texts[0]));

    std::atomic<bool> stop { false };
    std::atomic<int> writes { 0 }, failedWrites { 0 };
    std::thread writer ([&] {
        for (size_t i = 0; ! stop; ++i, ++writes)
            if (! files::writeText (file, texts[i % versions]))
                ++failedWrites;
    });

    int reads = 0, failures = 0, partial = 0;
    const auto end = nowMs() + 400;

    while (nowMs() < end)
    {
        juce::String out;

        if (! files::readText (file, out))
            ++failures;
        else if (std::find (texts.begin(), texts.end(), out) == texts.end())
            ++partial;

        ++reads;
    }

    stop = true;
    writer.join();

    EXPECT_GT (reads, 10);
    EXPECT_GT (writes, 2);
    EXPECT_EQ (failedWrites, 0);
    EXPECT_EQ (failures, 0);
    EXPECT_EQ (partial, 0);
    EXPECT_EQ (scratch.names(), juce::StringArray ("shared"));
}

// Writers racing on one target leave no temporary file behind, and the next write still lands whole.
TEST (KeshFiles, WritersRacingOnOneTargetLeaveNoTemporaryFiles)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("shared");
    constexpr int writers = 4;
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    std::atomic<int> succeeded { 0 };

    for (int i = 0; i < writers; ++i)
        threads.emplace_back ([&, i] {
            const auto text = juce::String::repeatedString (juce::String (i), 50000);
            while (! stop)
                if (files::writeText (file, text))
                    ++succeeded;
        });

    juce::Thread::sleep (300);
    stop = true;

    for (auto& t : threads)
        t.join();

    EXPECT_GT (succeeded, 0);
    EXPECT_EQ (scratch.names(), juce::StringArray ("shared"));
    EXPECT_TRUE (files::writeText (file, "last"));
    EXPECT_EQ (file.loadFileAsString(), "last");
}
} // namespace
