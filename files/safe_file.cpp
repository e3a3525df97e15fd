/*
 * Replaces a file by building its successor under a random name in the same directory and renaming
 * it into place. ReplaceFile first resolves links and makes its refusals, then creates, fills,
 * syncs and renames the temporary file, and last syncs the directory. The order matters: until the
 * rename each failure removes the temporary file and leaves the target alone, while afterwards an
 * error can only report that durability is in doubt. PendingTemporary shares the temporary's name
 * with the signal handlers during that time. WhyNotWritable asks about permissions beforehand, and
 * RemoveStaleTemporaries recognises leftovers by the same prefix and suffix rules that made them.
 */
#include "files/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "files/file_metadata.h"
#include "files/pending_temporary.h"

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
    // Takes over the other's descriptor and leaves it -1, so that the temporary on the right of an
    // assignment does not close it when destroyed.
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
        // Cleared before the call, so that the destructor never closes the number a second time,
        // even when close fails; by then it may belong to another file.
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
        // A write that takes nothing sets no errno and would loop forever, so it is made an error
        // here.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;

// Six letters for a temporary name; unpredictable, so that no one can plant the name first.
std::string RandomSuffix(unsigned attempt) {
    static constexpr const char* kLetters = kSuffixLetters;
    uint64_t seed = 0;
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel has no randomness ready
    // yet. The clock, the process id and the attempt number then make the seed.
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ attempt;
    std::string suffix;
    // Takes base-62 digits of the seed, lowest first: a seed of 63 gives the digits 1, 1, 0, 0, 0,
    // 0 and so "bbaaaa".
    for (size_t i = 0; i < kSuffixLength; ++i, seed /= 62)
        suffix.push_back(kLetters[seed % 62]);
    return suffix;
}

std::string DirectoryOf(const std::filesystem::path& file) {
    // A bare name such as "notes.txt" has an empty parent, which cannot be opened, so "." stands
    // for it.
    return file.has_parent_path() ? file.parent_path().string() : ".";
}

// Writes into a file that is not replaced (a device, a FIFO): opened as it is, never created.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) throw FileError(path, "cannot open it for writing: " + ErrnoText(errno));
    if (!WriteAll(fd.get(), bytes)) throw FileError(path, "cannot write it: " + ErrnoText(errno));
    if (fd.close() != 0) throw FileError(path, "cannot close it: " + ErrnoText(errno));
}

}  // namespace

FileError::FileError(const std::string& path, const std::string& reason, bool replaced)
    : std::runtime_error(path + ": " + reason), path_(path), reason_(reason), replaced_(replaced) {}

// The message must be passed as a std::string: a bare literal converts to bool first and would
// select the constructor above.
FileError::FileError(const std::string& path, const std::string& reason, const std::string& message)
    : std::runtime_error(message), path_(path), reason_(reason) {}

std::string ResolveLinks(const std::string& path) {
    std::filesystem::path current(path);
    // A chain of 40 links still resolves, its end being examined on the 41st pass; one more link
    // ends in ELOOP.
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info;
        // Only the last component is examined, since lstat itself follows links among the
        // directories. A path that lstat cannot reach is returned as it stands, which is how a
        // missing file gets through.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        std::error_code error;
        std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) throw FileError(path, "cannot read the symbolic link: " + error.message());
        // A relative link counts from the directory that holds it: "/a/b" pointing to "../c"
        // becomes "/a/../c". The ".." is left for the kernel, as "/a" may itself be a link.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    throw FileError(path, ErrnoText(ELOOP));
}

std::optional<std::string> WhyNotWritable(const std::string& path) {
    const std::string target = ResolveLinks(path);
    // AT_EACCESS tests the effective user, the one a later open is judged by. A missing file is no
    // obstacle here; whether it can be created depends on the directory, tested next.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return "the file is not writable: " + ErrnoText(errno);
    const std::string directory = DirectoryOf(target);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == ENOENT ? "its directory does not exist"
                               : "its directory is not writable: " + ErrnoText(errno);
    struct stat info, directory_info;
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::stat(directory.c_str(), &directory_info) == 0)
        return WhyOwnerCannotBeKept(info, directory_info);
    return std::nullopt;
}

namespace {

// The permissions a new file gets: 0666 less the umask, read without changing it (umask()
// would change it for every thread for a moment).
mode_t NewFileMode() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        // A umask of 022 gives 0644.
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    // The exact length matters: for the prefix ".a.tmp-" the entry ".a.tmp-bbaaaa" matches, but
    // ".a.tmp-bb" does not.
    if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
    // strchr also finds the string's terminating NUL, so a NUL character needs its own test.
    for (char c : entry.substr(prefix.size()))
        if (std::strchr(kSuffixLetters, c) == nullptr || c == '\0') return false;
    return true;
}

}  // namespace

std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".tmp-";
}

void ReplaceFile(const std::string& path, std::string_view bytes, ReplaceRules rules) {
    const std::filesystem::path target(ResolveLinks(path));
    const std::string name = target.filename().string();
    // A path that ends in a slash has an empty file name.
    if (name.empty() || name == "." || name == "..") throw FileError(path, "names no file");

    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw FileError(path, "is a directory");
    if (exists && !S_ISREG(existing.st_mode)) {
        if (rules.regular_only) throw FileError(path, "is not a regular file");
        return WriteInPlace(path, target.string(), bytes);
    }
    if (exists && rules.one_name && existing.st_nlink > 1)
        throw FileError(path, NamesReason(existing));

    // The directory is reached once, by a handle, so that every step happens in the same one.
    const std::string directory = DirectoryOf(target);
    // O_PATH needs no read permission on the directory, but such a handle cannot be synced, so "."
    // is opened through it for that at the end.
    Descriptor dir(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) throw FileError(path, "cannot reach its directory: " + ErrnoText(errno));
    struct stat directory_info;
    if (::fstat(dir.get(), &directory_info) != 0)
        throw FileError(path, "cannot reach its directory: " + ErrnoText(errno));
    if (exists)
        if (auto why = WhyOwnerCannotBeKept(existing, directory_info)) throw FileError(path, *why);

    // O_EXCL with O_NOFOLLOW: a name someone else made, a link among them, is never opened.
    // Mode 0600 until it holds the file's own metadata, so that no one else can read it first.
    const std::string prefix = TemporaryPrefix(name);
    std::string temporary;
    Descriptor fd;
    // Declared after dir, so that on every way out the registration ends before the directory
    // handle it refers to is closed.
    std::optional<PendingTemporary> pending;
    int create_error = 0;
    {
        CleanupSignalsBlocked blocked;
        for (unsigned attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
            temporary = prefix + RandomSuffix(attempt);
            fd = Descriptor(::openat(dir.get(), temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            // Only a name already taken is worth another try. The errno is still openat's, because
            // assigning an invalid descriptor over an invalid one makes no close call.
            if (!fd.valid() && errno != EEXIST) break;
        }
        if (fd.valid()) pending.emplace(dir.get(), temporary);
        // Saved before the signals are unblocked and later calls can change errno.
        create_error = errno;
    }
    if (!fd.valid()) {
        if (create_error == ENAMETOOLONG)
            throw FileError(path, "its name is too long for the temporary file beside it (" +
                                      std::to_string(temporary.size()) +
                                      " bytes, more than a name may have)");
        throw FileError(path,
                        "cannot create a temporary file beside it: " + ErrnoText(create_error));
    }

    // Gives up before the rename; it always throws, so nothing after a call to it runs. The errno
    // is saved first because close and unlinkat may overwrite it, and the registration is dropped
    // only after the file is removed, so that a signal in between still cleans up.
    auto fail = [&](const std::string& step) {
        const int error = errno;
        fd.close();
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        pending.reset();
        throw FileError(path, step + ": " + ErrnoText(error));
    };
    // A rewrite keeps the file's owner, mode, ACLs and extended attributes; a new file gets
    // the usual permissions (umask applied).
    if (exists) {
        if (auto failed = CopyMetadata(fd.get(), target.string(), existing)) fail(*failed);
    } else if (::fchmod(fd.get(), NewFileMode()) != 0) {
        fail("cannot give the temporary file its mode");
    }
    if (!WriteAll(fd.get(), bytes)) fail("cannot write the temporary file");
    // Synced before the rename: otherwise a power loss could leave the name on a file whose
    // contents never reached the disk.
    if (::fsync(fd.get()) != 0) fail("cannot sync the temporary file");
    // Some file systems report a write error only at close, so this too comes while the old file
    // is still in place.
    if (fd.close() != 0) fail("cannot close the temporary file");
    {
        CleanupSignalsBlocked blocked;
        if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
            fail("cannot rename the temporary file over it");
        pending.reset();
    }

    // From here on the file holds the new contents; only their durability is in question.
    Descriptor sync(::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The temporary name is gone by now, so these errors bypass fail() and set the replaced flag
    // instead.
    if (!sync.valid())
        throw FileError(
            path, "replaced, but its directory cannot be opened to sync it: " + ErrnoText(errno),
            true);
    if (::fsync(sync.get()) != 0)
        throw FileError(path, "replaced, but its directory cannot be synced: " + ErrnoText(errno),
                        true);
}

std::string NamesReason(const struct stat& info) {
    return "has " + std::to_string(info.st_nlink) +
           " names (hard links), and a rewrite would split them into two files: give it one "
           "name";
}

size_t RemoveStaleTemporaries(const std::string& path) {
    // Links are followed first because ReplaceFile puts its temporaries beside the link's target,
    // not beside the link.
    const std::filesystem::path target(ResolveLinks(path));
    const std::string prefix = TemporaryPrefix(target.filename().string());
    DIR* directory = ::opendir(DirectoryOf(target).c_str());
    if (directory == nullptr) return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (!IsTemporaryOf(entry->d_name, prefix)) continue;
        struct stat info;
        // A symbolic link is judged as itself, not by its target, and so is skipped as no regular
        // file.
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || (info.st_uid != ::geteuid() && ::geteuid() != 0))
            continue;
        if (::unlinkat(::dirfd(directory), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(directory);
    return removed;
}

}  // namespace files
