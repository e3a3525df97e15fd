#include "files/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "files/safe_file.h"

namespace files {

namespace {

constexpr int kNameAttempts = 64;
constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;

// Six letters for a temporary name; unpredictable, so that no one can plant the name first.
std::string RandomSuffix(unsigned attempt) {
    uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ attempt;
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i, seed /= 62)
        suffix.push_back(kSuffixLetters[seed % 62]);
    return suffix;
}

// Writes everything, going on after interruptions and short writes; errno is set on failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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

bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
    for (char c : entry.substr(prefix.size()))
        if (std::strchr(kSuffixLetters, c) == nullptr || c == '\0') return false;
    return true;
}

}  // namespace

TemporaryFile::TemporaryFile(const FilePlace& place, mode_t mode) : place_(&place) {
    const std::string prefix = TemporaryPrefix(place.name());
    std::string name;
    Descriptor fd;
    int error = 0;
    // Made and registered for removal as one step, so that no signal finds it unregistered.
    CleanupSignalsBlocked blocked;
    for (unsigned attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
        name = prefix + RandomSuffix(attempt);
        // O_EXCL with O_NOFOLLOW: a name someone else made, a link among them, is never opened.
        fd = Descriptor(::openat(place.directory(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        error = errno;
        if (!fd.valid() && error != EEXIST) break;
    }
    if (!fd.valid()) {
        if (error == ENAMETOOLONG)
            throw FileError(place.path(),
                            "its name is too long for the temporary file beside it (" +
                                std::to_string(name.size()) + " bytes, more than a name may have)");
        throw FileError(place.path(), "cannot create a temporary file beside it: " +
                                          std::string(std::strerror(error)));
    }
    fd_ = std::move(fd);
    name_ = name;
    pending_.emplace(place.directory(), name_);
}

void TemporaryFile::Fail(const std::string& step) {
    const int error = errno;
    Delete();
    throw FileError(place_->path(), step + ": " + std::strerror(error));
}

void TemporaryFile::Write(std::string_view bytes) {
    if (!WriteAll(fd_.get(), bytes)) Fail("cannot write the temporary file");
    if (::fsync(fd_.get()) != 0) Fail("cannot sync the temporary file");
}

Descriptor TemporaryFile::Commit() {
    // A second descriptor outlives the close, whose errors (a network file system's late
    // write errors) are seen before the file is put in place.
    Descriptor kept(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!kept.valid()) Fail("cannot keep the temporary file open");
    if (fd_.close() != 0) Fail("cannot close the temporary file");
    CleanupSignalsBlocked blocked;  // renamed and forgotten as one step
    if (::renameat(place_->directory(), name_.c_str(), place_->directory(),
                   place_->name().c_str()) != 0)
        Fail("cannot rename the temporary file over it");
    pending_.reset();
    name_.clear();
    return kept;
}

void TemporaryFile::Delete() {
    fd_.close();
    if (!name_.empty()) ::unlinkat(place_->directory(), name_.c_str(), 0);
    name_.clear();
    pending_.reset();
}

std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".tmp-";
}

size_t RemoveStaleTemporaries(const FilePlace& place) {
    const std::string prefix = TemporaryPrefix(place.name());
    const int fd = ::openat(place.directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // a directory this user may not list: nothing to find
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
        ::close(fd);
        return 0;
    }
    size_t removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (!IsTemporaryOf(entry->d_name, prefix)) continue;
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || (info.st_uid != ::geteuid() && ::geteuid() != 0))
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(directory);
    return removed;
}

}  // namespace files
