#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace files {

namespace {
constexpr std::chrono::milliseconds kRetryEvery{20};

std::string LockFileOf(const std::string& file) {
    const std::filesystem::path target(ResolveLinks(file));
    return (target.parent_path() /
            std::string(".").append(target.filename().string()).append(".lock"))
        .string();
}

constexpr mode_t kLockMode = 0644;  // it holds nothing; every reader may lock through it

// Never through a link or into a FIFO someone planted at the lock file's name.
int OpenLockFile(const std::string& path, int access) {
    return ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kLockMode);
}

[[noreturn]] void CannotOpen(const std::string& file, const std::string& path, int error) {
    if (error == ELOOP)
        throw FileError(file, "its lock file " + path +
                                  " is a symbolic link, which is never followed: remove it");
    if (error == ENAMETOOLONG)
        throw FileError(file,
                        "its name is too long for its lock file beside it (" +
                            std::to_string(std::filesystem::path(path).filename().string().size()) +
                            " bytes, more than a name may have)");
    throw FileError(file, "cannot open its lock file " + path + ": " + std::strerror(error));
}

// The lock file, opened; made when missing, readable by all whatever the umask, since a lock
// taken through a read-only descriptor serves as well. -1 when it is missing and cannot be
// made: a directory this user may not write, where the file cannot be replaced either.
int OpenOrMake(const std::string& file, const std::string& path) {
    int fd = OpenLockFile(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
        if (::fchmod(fd, kLockMode) != 0) {
            const int error = errno;
            ::close(fd);
            CannotOpen(file, path, error);
        }
        return fd;
    }
    if (errno != EEXIST) {
        if (errno == EACCES || errno == EROFS || errno == ENOENT) return -1;
        CannotOpen(file, path, errno);
    }
    // Another user's lock file, or one on a read-only file system.
    fd = OpenLockFile(path, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0) CannotOpen(file, path, errno);  // there, and not to be opened: never unlocked
    return fd;
}
}  // namespace

FileInUse::FileInUse(const std::string& file)
    : FileError(file, "in use by another ruziru", file + " is in use by another ruziru") {}

std::optional<FileLock> FileLock::acquire(const std::string& file, Mode mode,
                                          std::chrono::milliseconds wait) {
    const std::string path = LockFileOf(file);
    const int fd = OpenOrMake(file, path);
    if (fd < 0) return std::nullopt;
    FileLock lock(fd, mode);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw FileError(file, "its lock file " + path + " is not a regular file");

    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK)
            throw FileError(file, "cannot lock " + path + ": " + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) throw FileInUse(file);
        std::this_thread::sleep_for(std::min(kRetryEvery, wait));
    }
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), mode_(other.mode_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        mode_ = other.mode_;
    }
    return *this;
}

// Closing the lock file releases the lock.
FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace files
