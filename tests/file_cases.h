// Fixtures for the file cases: device nodes and FIFOs made inside a test's own directory, and
// running a piece of a test as an unprivileged user, since root ignores file permissions.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace file_cases {

// The user and group permission cases run as when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

inline bool Root() {
    return ::geteuid() == 0;
}

// The null (1,3) and full (1,7) character devices, made under dir. False when this process
// may not make device nodes (not root).
inline bool MakeCharDevice(const std::filesystem::path& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// Hands dir, a directory made inside the test's own scratch directory, to the unprivileged
// user, and lets them pass through the scratch directory to it.
inline void GiveToNobody(const std::filesystem::path& dir) {
    if (!Root()) return;
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNoGroup), 0);
    struct stat info;
    ASSERT_EQ(::stat(dir.parent_path().c_str(), &info), 0);
    ASSERT_EQ(::chmod(dir.parent_path().c_str(), (info.st_mode & 07777) | 0001), 0);
}

// In a child process: becomes the unprivileged user when the tests run as root (exits 125 when
// it cannot).
inline void DropToUnprivileged() {
    if (Root() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
        ::_exit(125);
}

// Runs body in a child process, as the unprivileged user when the tests run as root, and
// returns the child's exit status (body's result), or -1 when it did not exit normally.
inline int AsUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        DropToUnprivileged();
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace file_cases
