#pragma once

// A real full disk for a test: a tmpfs of a few hundred KB, filled. Mounting one needs a mount namespace of the
// test's own, so the mount ends with its process whatever happens to the test: a test that uses one runs again
// in a child process under unshare(1), as root in a new mount namespace, otherwise (or where that is refused) in
// a new user namespace too, where an ordinary user may mount a tmpfs. Where neither can be made, the test is
// skipped and says why.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk
{
public:
    // True in the process that may mount: the caller goes on. Otherwise the current test runs again in a
    // process that may, this one takes over its result, and the caller returns at once.
    static bool mayMountHere()
    {
        if (std::getenv (marker) != nullptr)
            return true;

        rerunCurrentTest();
        return false;
    }

    explicit SmallDisk (int kilobytes) : folder (makeFolder())
    {
        const auto options = "size=" + std::to_string (kilobytes) + "k";

        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            throw std::runtime_error (std::string ("cannot mount a tmpfs: ") + std::strerror (errno));
    }

    ~SmallDisk()
    {
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively();
    }

    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // One file takes every free block, so the next block anyone asks for is refused.
    void fill() const
    {
        const int fd = ::open (file ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        const std::vector<char> chunk (4096, 'f');

        while (::write (fd, chunk.data(), chunk.size()) > 0)
        {
        }

        EXPECT_EQ (errno, ENOSPC);
        ::close (fd);
        EXPECT_EQ (freeBytes(), 0);
    }

    juce::int64 freeBytes() const
    {
        struct statvfs info {};
        ::statvfs (folder.getFullPathName().toRawUTF8(), &info);
        return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
    }

    const juce::File folder;

private:
    static constexpr const char* marker = "TAVRINEL_TEST_MAY_MOUNT";

    static juce::File makeFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("small-disk-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a mount point");

        return juce::File (juce::String (pattern));
    }

    static void rerunCurrentTest()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String name = juce::String (test->test_suite_name()) + "." + test->name();
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        juce::String refusals;

        for (const auto& namespaces : { juce::StringArray { "--mount" }, juce::StringArray { "--user", "--map-root-user", "--mount" } })
        {
            juce::StringArray command ("unshare");
            command.addArray (namespaces);
            command.addArray ({ "env", juce::String (marker) + "=1", self, "--gtest_filter=" + name });

            juce::ChildProcess child;

            if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                refusals << "unshare could not be started\n";
                break;
            }

            const auto output = child.readAllProcessOutput();
            const auto exitCode = child.getExitCode();

            // unshare refused: the test never started.
            if (! output.contains ("[ RUN      ] " + name))
            {
                refusals << output;
                continue;
            }

            if (output.contains ("[  SKIPPED ] " + name))
                GTEST_SKIP() << output;
            else if (exitCode != 0 || ! output.contains ("[  PASSED  ] 1 test"))
                ADD_FAILURE() << "in its own mount namespace:\n" << output;

            return;
        }

        GTEST_SKIP() << "no tmpfs can be mounted here, nor in a namespace of our own:\n" << refusals;
    }
};
