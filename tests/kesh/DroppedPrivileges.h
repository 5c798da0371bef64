#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <utility>

// Root may read and replace any file, so file permissions only show with an ordinary user. While alive, a
// process running as root acts as the user "nobody" (effective ids only, so it can take root back); run as
// anyone else, nothing changes. Every thread of the process acts as that user meanwhile.
class DroppedPrivileges
{
public:
    DroppedPrivileges()
    {
        if (::geteuid() != 0)
            return;

        const auto [user, group] = unprivileged();

        if (user == 0 || ::setegid (group) != 0)
            return;

        if (::seteuid (user) == 0)
            dropped = true;
        else
            ::setegid (0);
    }

    ~DroppedPrivileges()
    {
        if (dropped)
        {
            ::seteuid (0);
            ::setegid (0);
        }
    }

    DroppedPrivileges (const DroppedPrivileges&) = delete;
    DroppedPrivileges& operator= (const DroppedPrivileges&) = delete;

    // False when root could not become an ordinary user: permission checks can't be tested then.
    bool inEffect() const { return ::geteuid() != 0; }

    // The user and group this process acts as once dropped: files it should own are given to them.
    static std::pair<uid_t, gid_t> actingUser()
    {
        return ::getuid() == 0 ? unprivileged() : std::pair { ::getuid(), ::getgid() };
    }

private:
    static std::pair<uid_t, gid_t> unprivileged()
    {
        if (const auto* entry = ::getpwnam ("nobody"))
            return { entry->pw_uid, entry->pw_gid };

        return { 0, 0 };
    }

    bool dropped = false;
};
