#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "files/descriptor.h"

namespace files {

namespace {
constexpr std::chrono::milliseconds kRetryEvery{20};
constexpr int kRetakes = 100;  // lock files deleted under a process's lock, one after another

std::string LockNameOf(const FilePlace& place) {
    return "." + place.name() + ".lock";
}

constexpr mode_t kLockMode = 0644;  // it holds nothing; every reader may lock through it

// Never through a link or into a FIFO someone planted at the lock file's name.
int OpenLockFile(const FilePlace& place, int access) {
    return ::openat(place.directory(), LockNameOf(place).c_str(),
                    access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kLockMode);
}

[[noreturn]] void CannotOpen(const FilePlace& place, int error) {
    const std::string path = place.Beside(LockNameOf(place));
    if (error == ELOOP)
        throw FileError(
            place.path(),
            "its lock file " + path + " is a symbolic link, which is never followed: remove it");
    if (error == ENAMETOOLONG)
        throw FileError(place.path(), "its name is too long for its lock file beside it (" +
                                          std::to_string(LockNameOf(place).size()) +
                                          " bytes, more than a name may have)");
    throw FileError(place.path(),
                    "cannot open its lock file " + path + ": " + std::strerror(error));
}

// The lock file, opened; made when missing, readable by all whatever the umask, since a lock
// taken through a read-only descriptor serves as well. -1 when it is missing and cannot be
// made: a directory this user may not write, where the file cannot be replaced either.
int OpenOrMake(const FilePlace& place) {
    int fd = OpenLockFile(place, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
        if (::fchmod(fd, kLockMode) != 0) {
            const int error = errno;
            ::close(fd);
            CannotOpen(place, error);
        }
        return fd;
    }
    if (errno != EEXIST) {
        if (errno == EACCES || errno == EROFS || errno == ENOENT) return -1;
        CannotOpen(place, errno);
    }
    // Another user's lock file, or one on a read-only file system.
    fd = OpenLockFile(place, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = OpenLockFile(place, O_RDONLY);
    if (fd < 0) CannotOpen(place, errno);  // there, and not to be opened: never unlocked
    return fd;
}

bool SameFileAtName(int directory, const std::string& name, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
}  // namespace

FileInUse::FileInUse(const std::string& file)
    : FileError(file, "in use by another ruziru", file + " is in use by another ruziru") {}

std::optional<FileLock> FileLock::acquire(const FilePlace& place, Mode mode,
                                          std::chrono::milliseconds wait) {
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (int retake = 0;; ++retake) {
        const int fd = OpenOrMake(place);
        if (fd < 0) return std::nullopt;
        FileLock lock(fd, mode, place);
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            throw FileError(place.path(), "its lock file " + place.Beside(LockNameOf(place)) +
                                              " is not a regular file");
        while (::flock(fd, operation) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK)
                throw FileError(place.path(), "cannot lock " + place.Beside(LockNameOf(place)) +
                                                  ": " + std::strerror(errno));
            if (std::chrono::steady_clock::now() >= deadline) throw FileInUse(place.path());
            std::this_thread::sleep_for(std::min(kRetryEvery, wait));
        }
        // A lock file deleted while another process held it is no lock: take the one there now.
        if (lock.StillAtItsName()) return lock;
        if (retake == kRetakes)
            throw FileError(place.path(), "its lock file " + place.Beside(LockNameOf(place)) +
                                              " keeps being deleted while it is locked");
    }
}

FileLock::FileLock(int fd, Mode mode, const FilePlace& place)
    : fd_(fd),
      mode_(mode),
      directory_(::fcntl(place.directory(), F_DUPFD_CLOEXEC, 0)),
      name_(LockNameOf(place)) {}

bool FileLock::StillAtItsName() const {
    return directory_.valid() && SameFileAtName(directory_.get(), name_, fd_.get());
}

}  // namespace files
