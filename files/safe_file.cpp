#include "files/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

namespace files {

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
constexpr int kNameAttempts = 64;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and returns close's result, so that a failed close is seen.
    int close() {
        int fd = fd_;
        fd_ = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

  private:
    int fd_;
};

// Writes everything, going on after interruptions and short writes; errno is set on failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Six letters for a temporary name; unpredictable, so that no one can plant the name first.
std::string RandomSuffix(unsigned attempt) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ attempt;
    std::string suffix;
    for (int i = 0; i < 6; ++i, seed /= 62)
        suffix.push_back(kLetters[seed % 62]);
    return suffix;
}

std::string DirectoryOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path().string() : ".";
}

// Writes into a file that is not replaced (a device, a FIFO): opened as it is, never created.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) throw FileError(path, "cannot open it for writing: " + ErrnoText(errno));
    if (!WriteAll(fd.get(), bytes)) throw FileError(path, "cannot write it: " + ErrnoText(errno));
    if (fd.close() != 0) throw FileError(path, "cannot close it: " + ErrnoText(errno));
}

}  // namespace

FileError::FileError(const std::string& path, const std::string& reason, bool replaced)
    : std::runtime_error(path + ": " + reason), path_(path), reason_(reason), replaced_(replaced) {}

FileError::FileError(const std::string& path, const std::string& reason, const std::string& message)
    : std::runtime_error(message), path_(path), reason_(reason) {}

std::string ResolveLinks(const std::string& path) {
    std::filesystem::path current(path);
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        std::error_code error;
        std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) throw FileError(path, "cannot read the symbolic link: " + error.message());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw FileError(path, ErrnoText(ELOOP));
}

std::optional<std::string> WhyNotWritable(const std::string& path) {
    const std::string target = ResolveLinks(path);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return "the file is not writable: " + ErrnoText(errno);
    const std::string directory = DirectoryOf(target);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == ENOENT ? "its directory does not exist"
                               : "its directory is not writable: " + ErrnoText(errno);
    return std::nullopt;
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(ResolveLinks(path));
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") throw FileError(path, "names no file");

    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw FileError(path, "is a directory");
    if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(path, target.string(), bytes);

    // The directory is reached once, by a handle, so that every step happens in the same one.
    const std::string directory = DirectoryOf(target);
    Descriptor dir(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) throw FileError(path, "cannot reach its directory: " + ErrnoText(errno));

    // O_EXCL with O_NOFOLLOW: a name someone else made, a link among them, is never opened.
    std::string temporary;
    Descriptor fd;
    for (unsigned attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
        temporary = "." + name + "." + RandomSuffix(attempt);
        fd = Descriptor(::openat(dir.get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid())
        throw FileError(path, "cannot create a temporary file beside it: " + ErrnoText(errno));

    auto fail = [&](const std::string& step) {
        const int error = errno;
        fd.close();
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        throw FileError(path, step + ": " + ErrnoText(error));
    };
    // A rewrite keeps the file's permissions; a new file gets the usual ones (umask applied).
    // The owner is kept where this user may give it (root rewriting another's file); the mode
    // is set after it, since a change of owner clears the set-ID bits.
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
        (void)!::fchown(fd.get(), existing.st_uid, existing.st_gid);
    if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
        fail("cannot give the temporary file the file's mode");
    if (!WriteAll(fd.get(), bytes)) fail("cannot write the temporary file");
    if (::fsync(fd.get()) != 0) fail("cannot sync the temporary file");
    if (fd.close() != 0) fail("cannot close the temporary file");
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
        fail("cannot rename the temporary file over it");

    // From here on the file holds the new contents; only their durability is in question.
    Descriptor sync(::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sync.valid())
        throw FileError(
            path, "replaced, but its directory cannot be opened to sync it: " + ErrnoText(errno),
            true);
    if (::fsync(sync.get()) != 0)
        throw FileError(path, "replaced, but its directory cannot be synced: " + ErrnoText(errno),
                        true);
}

}  // namespace files
