#pragma once

// A disk that stops answering, for a test: a small ext4 image, loop-mounted, that the test freezes as a stalled
// disk would be (every write into it waits until it is thawed; reads go on). It is mounted inside the mount
// namespace SmallDisk::mayMountHere gives the test, so the mount ends with the test's process. A freeze never
// outlasts its guard: the destructor thaws, and a watchdog process thaws after a few seconds even when the test
// dies frozen. Where the image can't be made or mounted, constructing one throws with the reason, and so does
// freeze() where it can't be frozen: the test skips on either.

#include "kesh/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

class FreezableDisk
{
public:
    // The longest a freeze lasts, whatever happens to the test.
    static constexpr int watchdogSeconds = 8;

    FreezableDisk()
    {
        const auto image = scratch.file ("disk.img");
        mountPoint.createDirectory();

        if (! run ({ "truncate", "-s", "16M", image.getFullPathName() })
            || ! run ({ "mkfs.ext4", "-q", "-F", image.getFullPathName() })
            || ! run ({ "mount", "-o", "loop,noatime", image.getFullPathName(), mountPoint.getFullPathName() }))
            throw std::runtime_error (("cannot mount a loop device: " + lastOutput).toStdString());
    }

    ~FreezableDisk()
    {
        thaw();
        ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    FreezableDisk (const FreezableDisk&) = delete;
    FreezableDisk& operator= (const FreezableDisk&) = delete;

    juce::File file (const juce::String& name) const { return mountPoint.getChildFile (name); }

    // Throws when the file system can't be frozen here.
    void freeze()
    {
        watchdog = startWatchdog();

        if (! run ({ "fsfreeze", "-f", mountPoint.getFullPathName() }))
        {
            stopWatchdog();
            throw std::runtime_error (("cannot freeze a file system: " + lastOutput).toStdString());
        }
    }

    void thaw()
    {
        if (watchdog <= 0)
            return;

        run ({ "fsfreeze", "-u", mountPoint.getFullPathName() });
        stopWatchdog();
    }

private:
    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess child;

        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            lastOutput = command[0] + " could not be started";
            return false;
        }

        lastOutput = child.readAllProcessOutput();
        return child.waitForProcessToFinish (30000) && child.getExitCode() == 0;
    }

    // A child that thaws the file system after watchdogSeconds unless stopped first.
    pid_t startWatchdog() const
    {
        const std::string path = mountPoint.getFullPathName().toStdString();
        const pid_t pid = ::fork();

        if (pid == 0)
        {
            ::sleep (watchdogSeconds);
            ::execlp ("fsfreeze", "fsfreeze", "-u", path.c_str(), static_cast<char*> (nullptr));
            ::_exit (127);
        }

        return pid;
    }

    void stopWatchdog()
    {
        if (watchdog > 0)
        {
            ::kill (watchdog, SIGKILL);
            ::waitpid (watchdog, nullptr, 0);
        }

        watchdog = -1;
    }

    ScratchFolder scratch;
    const juce::File mountPoint = scratch.file ("mnt");
    pid_t watchdog = -1;
    juce::String lastOutput;
};
