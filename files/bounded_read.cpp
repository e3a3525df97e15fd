#include "files/bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace files {

namespace {

std::string TooLarge(size_t limit) {
    return "is larger than " + std::to_string(limit) + " bytes, more than any such file holds";
}

// Why a file of this mode is not read, or nothing when it is.
std::optional<std::string> Refusal(mode_t mode, Kinds kinds, bool terminal) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode) && kinds != Kinds::Regular) return std::nullopt;
    if (S_ISCHR(mode) && terminal) return std::nullopt;
    if (kinds == Kinds::Regular) return "is not a regular file";
    if (S_ISCHR(mode)) return "is a character device, not a file or a pipe";
    if (S_ISBLK(mode)) return "is a block device, not a file or a pipe";
    return "is not a file or a pipe";
}

// Waits until fd, a FIFO opened without blocking, has data or has lost its writer. A FIFO that
// never had a writer shows neither, so this waits for the first one.
void AwaitData(int fd, const std::string& name) {
    pollfd wanted{fd, POLLIN, 0};
    while (::poll(&wanted, 1, -1) < 0)
        if (errno != EINTR)
            throw FileError(name, std::string("cannot be read: ") + std::strerror(errno));
}

// Reads fd, already checked, to its end; name is what errors call it. A FIFO still opened
// without blocking is waited on before each read (await_writer).
std::string ReadAll(int fd, const std::string& name, size_t limit, const struct stat& info,
                    bool await_writer = false) {
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit)
        throw FileError(name, TooLarge(limit));
    std::string bytes;
    char chunk[65536];
    for (;;) {
        if (await_writer) AwaitData(fd, name);
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || (await_writer && errno == EAGAIN))) continue;
        if (n < 0) throw FileError(name, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.size() > limit) throw FileError(name, TooLarge(limit));  // grew, or a pipe
    }
}

// Reads fd, opened without blocking, when it is of a kind taken.
std::string ReadOpened(int fd, const std::string& path, size_t limit, Kinds kinds) {
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw FileError(path, std::string("cannot be read: ") + std::strerror(errno));
    if (auto refusal = Refusal(info.st_mode, kinds, false)) throw FileError(path, *refusal);
    if (S_ISFIFO(info.st_mode) && kinds == Kinds::RegularOrPipeAwaitingWriter)
        return ReadAll(fd, path, limit, info, true);
    // Reads from a pipe wait for its data as usual; only the open had to be spared the wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError(path, std::string("cannot be read: ") + std::strerror(errno));
    return ReadAll(fd, path, limit, info);
}

// Non-blocking, so that a FIFO without a writer is not waited for at the open.
constexpr int kOpenFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

std::optional<std::string> Read(int directory, const std::string& name, const std::string& path,
                                size_t limit, Kinds kinds, bool missing_is_nothing) {
    const int fd = ::openat(directory, name.c_str(), kOpenFlags);
    if (fd < 0) {
        if (errno == ENOENT && missing_is_nothing) return std::nullopt;
        throw FileError(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    return ReadOpened(fd, path, limit, kinds);
}

}  // namespace

std::string ReadBounded(const std::string& path, size_t limit, Kinds kinds) {
    return *Read(AT_FDCWD, path, path, limit, kinds, false);
}

std::optional<std::string> ReadBoundedIfPresent(const std::string& path, size_t limit,
                                                Kinds kinds) {
    return Read(AT_FDCWD, path, path, limit, kinds, true);
}

std::optional<std::string> ReadBoundedIfPresent(const FilePlace& place, size_t limit, Kinds kinds) {
    return Read(place.directory(), place.name(), place.path(), limit, kinds, true);
}

std::string ReadBoundedStdin(size_t limit) {
    const std::string name = "stdin";
    struct stat info;
    if (::fstat(STDIN_FILENO, &info) != 0)
        throw FileError(name, std::string("cannot be read: ") + std::strerror(errno));
    if (auto refusal = Refusal(info.st_mode, Kinds::RegularOrPipe, ::isatty(STDIN_FILENO) == 1))
        throw FileError(name, *refusal);
    return ReadAll(STDIN_FILENO, name, limit, info);
}

}  // namespace files
