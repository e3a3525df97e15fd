#include "files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/descriptor.h"
#include "files/file_metadata.h"
#include "files/file_place.h"
#include "files/temporary_file.h"

namespace files {

namespace {

constexpr mode_t kPrivateMode = 0600;  // a rewrite's temporary until it has the file's mode
constexpr mode_t kNewFileMode = 0666;  // as any new file: the kernel masks it

// Writes into a file that is not replaced (a device, a FIFO): opened as it is, never created.
void WriteInPlace(const FilePlace& place, std::string_view bytes) {
    Descriptor fd(::openat(place.directory(), place.name().c_str(),
                           O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    const std::string& path = place.path();
    if (!fd.valid()) throw FileError(path, "cannot open it for writing: " + ErrnoText(errno));
    for (std::string_view left = bytes; !left.empty();) {
        const ssize_t n = ::write(fd.get(), left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(path, "cannot write it: " + ErrnoText(n < 0 ? errno : EIO));
        left.remove_prefix(static_cast<size_t>(n));
    }
    if (fd.close() != 0) throw FileError(path, "cannot close it: " + ErrnoText(errno));
}

// Makes the rename durable: the directory synced, or where it cannot be opened for that (one
// that may be written and entered but not read), the whole file system that holds the file.
void SyncDirectory(const FilePlace& place, const Descriptor& file) {
    Descriptor directory(::openat(place.directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) {
        if (::fsync(directory.get()) != 0)
            throw FileError(place.path(),
                            "replaced, but its directory cannot be synced: " + ErrnoText(errno),
                            true);
        return;
    }
    const int open_error = errno;
    if (::syncfs(file.get()) == 0) return;
    throw FileError(
        place.path(),
        "replaced, but its directory cannot be opened to sync it: " + ErrnoText(open_error), true);
}

// The file being rewritten, held by a descriptor from before the checks to after the rename,
// so that a name it was given meanwhile shows in its count of links.
struct OldFile {
    Descriptor fd;
    struct stat info;
};

OldFile OpenOldFile(const FilePlace& place, ReplaceRules rules) {
    OldFile old{Descriptor(::openat(place.directory(), place.name().c_str(),
                                    O_PATH | O_NOFOLLOW | O_CLOEXEC)),
                {}};
    if (!old.fd.valid() || ::fstat(old.fd.get(), &old.info) != 0)
        throw FileError(place.path(), "cannot be looked at: " + ErrnoText(errno));
    if (!S_ISREG(old.info.st_mode)) throw FileError(place.path(), "changed while it was opened");
    if (rules.one_name && old.info.st_nlink > 1)
        throw FileError(place.path(), NamesReason(old.info));
    if (auto why = WhyOwnerCannotBeKept(old.info, place.DirectoryStatus()))
        throw FileError(place.path(), *why);
    return old;
}

// The old file's other names, which no longer share its contents now that the name holds the
// new file.
void CheckNoNameWasAdded(const FilePlace& place, const OldFile& old) {
    struct stat after;
    if (::fstat(old.fd.get(), &after) != 0 || after.st_nlink == 0) return;
    throw FileError(place.path(),
                    "replaced, but meanwhile someone gave the old file another name (a hard "
                    "link), which keeps the old contents: give it one name",
                    true);
}

}  // namespace

std::string ErrnoText(int error) {
    return std::strerror(error);
}

FileError::FileError(const std::string& path, const std::string& reason, bool replaced)
    : std::runtime_error(path + ": " + reason), path_(path), reason_(reason), replaced_(replaced) {}

// The message must be passed as a std::string: a bare literal converts to bool first and would
// select the constructor above.
FileError::FileError(const std::string& path, const std::string& reason, const std::string& message)
    : std::runtime_error(message), path_(path), reason_(reason) {}

NoDirectory::NoDirectory(const std::string& path)
    : FileError(path, "its directory does not exist") {}

std::optional<std::string> WhyNotWritable(const FilePlace& place) {
    const std::optional<struct stat> existing = place.Look();
    if (existing && S_ISREG(existing->st_mode) &&
        ::faccessat(place.directory(), place.name().c_str(), W_OK,
                    AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return "the file is not writable: " + ErrnoText(errno);
    if (::faccessat(place.directory(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return "its directory is not writable: " + ErrnoText(errno);
    if (existing && S_ISREG(existing->st_mode))
        return WhyOwnerCannotBeKept(*existing, place.DirectoryStatus());
    return std::nullopt;
}

std::optional<std::string> WhyNotWritable(const std::string& path) {
    try {
        return WhyNotWritable(FilePlace::Resolve(path));
    } catch (const FileError& e) {
        return e.reason();
    }
}

void ReplaceFile(const FilePlace& place, std::string_view bytes, ReplaceRules rules) {
    const std::optional<struct stat> existing = place.Look();
    // A link made at the name since it was resolved is replaced itself, never followed.
    const bool rewrite = existing && !S_ISLNK(existing->st_mode);
    if (rewrite && S_ISDIR(existing->st_mode)) throw FileError(place.path(), "is a directory");
    if (rewrite && !S_ISREG(existing->st_mode)) {
        if (rules.regular_only) throw FileError(place.path(), "is not a regular file");
        return WriteInPlace(place, bytes);
    }
    std::optional<OldFile> old;
    if (rewrite) old.emplace(OpenOldFile(place, rules));

    TemporaryFile temporary(place, rewrite ? kPrivateMode : kNewFileMode);
    if (old)
        if (auto failed = CopyMetadata(temporary.fd(), old->fd.get(), old->info))
            temporary.Fail(*failed);
    temporary.Write(bytes);
    const Descriptor now = temporary.Commit();
    // From here on the file holds the new contents; only what came after is in question.
    SyncDirectory(place, now);
    if (old && rules.one_name) CheckNoNameWasAdded(place, *old);
}

void ReplaceFile(const std::string& path, std::string_view bytes, ReplaceRules rules) {
    ReplaceFile(FilePlace::Resolve(path), bytes, rules);
}

std::string NamesReason(const struct stat& info) {
    return "has " + std::to_string(info.st_nlink) +
           " names (hard links), and a rewrite would split them into two files: give it one "
           "name";
}

}  // namespace files
