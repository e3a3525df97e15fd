#include "file_cases.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace file_cases {

bool Root() {
    return ::geteuid() == 0;
}

bool MakeCharDevice(const std::filesystem::path& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

void GiveToNobody(const std::filesystem::path& dir) {
    if (!Root()) return;
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNoGroup), 0);
    struct stat info;
    ASSERT_EQ(::stat(dir.parent_path().c_str(), &info), 0);
    ASSERT_EQ(::chmod(dir.parent_path().c_str(), (info.st_mode & 07777) | 0001), 0);
}

int AsUnprivileged(const std::function<int()>& body) {
    const bool drop = Root();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace file_cases
