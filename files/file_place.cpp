/*
 * Turns a path into an open directory descriptor and a last name, so that later calls can work
 * relative to that descriptor. Resolve splits the path, opens the directory part, then takes one
 * symbolic link per turn, replacing descriptor, shown directory and name together, until the name
 * is no link or nothing is there. The descriptor decides which directory is used; the shown
 * directory is text kept in step with it for messages.
 */
#include "files/file_place.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "files/safe_file.h"

namespace files {

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

// A path's directory part ("." when it has none) and its last name.
std::pair<std::string, std::string> Split(const std::string& path) {
    // "a/b" gives {"a", "b"} and "/b" gives {"/", "b"}; a trailing slash, as in "a/", leaves the
    // name empty, which Resolve refuses.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Opens a directory by a path relative to at, following its links as the kernel does.
Descriptor OpenDirectory(const std::string& path, int at, const std::string& directory) {
    Descriptor fd(::openat(at, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) throw NoDirectory(path);
        throw FileError(path, "cannot reach its directory: " + ErrnoText(errno));
    }
    return fd;
}

std::string ReadLink(const std::string& path, int directory, const std::string& name) {
    char target[PATH_MAX];
    const ssize_t size = ::readlinkat(directory, name.c_str(), target, sizeof target);
    // readlinkat cuts a long target without an error, so a result that fills the buffer is taken
    // as cut.
    if (size < 0 || static_cast<size_t>(size) >= sizeof target)
        throw FileError(
            path, "cannot read its symbolic link: " + ErrnoText(size < 0 ? errno : ENAMETOOLONG));
    return std::string(target, static_cast<size_t>(size));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FilePlace::FilePlace(std::string path, Descriptor directory, std::string shown_directory,
                     std::string name)
    : path_(std::move(path)),
      directory_(std::move(directory)),
      shown_directory_(std::move(shown_directory)),
      name_(std::move(name)) {}

FilePlace FilePlace::Resolve(const std::string& path) {
    if (path.size() >= PATH_MAX)
        throw FileError(path, "its name is " + std::to_string(path.size()) +
                                  " bytes long, more than the " + std::to_string(PATH_MAX - 1) +
                                  " a path may have");
    auto [shown, name] = Split(path);
    if (name.empty() || name == "." || name == "..") throw FileError(path, "names no file");
    Descriptor directory = OpenDirectory(path, AT_FDCWD, shown);
    std::optional<struct stat> first_target;  // the file the whole path leads to, if any
    for (int links = 0;; ++links) {
        struct stat info;
        const bool found =
            ::fstatat(directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && errno != ENOENT)
            throw FileError(path, "cannot be looked at: " + ErrnoText(errno));
        if (!found || !S_ISLNK(info.st_mode)) {
            // The walk has to end at the very file the kernel reached through the first link;
            // ending at another one, or at none, means a link changed on the way. Where the kernel
            // found no file at first, there is nothing to compare.
            if (first_target && !(found && SameFile(info, *first_target)))
                throw FileError(path, "its links changed while they were followed");
            return FilePlace(path, std::move(directory), shown, name);
        }
        // links counts those already followed: 40 are, and a 41st is refused here.
        if (links == kMaxLinks) throw FileError(path, ErrnoText(ELOOP));
        // Whether the link may be followed is the kernel's to say: it follows it here (to a
        // file, or to none yet) or refuses with the reason it gives every program.
        const Descriptor target(::openat(directory.get(), name.c_str(), O_PATH | O_CLOEXEC));
        if (!target.valid() && errno == ELOOP) throw FileError(path, ErrnoText(ELOOP));
        if (!target.valid() && errno != ENOENT)
            throw FileError(path, "cannot follow its symbolic link: " + ErrnoText(errno));
        struct stat target_info;
        if (links == 0 && target.valid() && ::fstat(target.get(), &target_info) == 0)
            first_target = target_info;
        auto [link_directory, link_name] = Split(ReadLink(path, directory.get(), name));
        if (link_name.empty() || link_name == "." || link_name == "..")
            throw FileError(path, "names no file");
        // A relative link counts from the directory that holds it, so the old descriptor must stay
        // open until this call returns; an absolute one ignores it.
        directory = OpenDirectory(path, directory.get(), link_directory);
        // Shown "a/b" with a link into "../c" becomes "a/c". This folds text only and opens
        // nothing, so it cannot change which directory is used.
        shown = link_directory.starts_with("/")
                    ? link_directory
                    : (std::filesystem::path(shown) / link_directory).lexically_normal().string();
        name = link_name;
    }
}

std::string FilePlace::Beside(const std::string& name) const {
    // A path given without a directory gets a bare name back, not "./name".
    if (shown_directory_ == ".") return name;
    return (std::filesystem::path(shown_directory_) / name).string();
}

std::optional<struct stat> FilePlace::Look() const {
    struct stat info;
    if (::fstatat(directory_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

struct stat FilePlace::DirectoryStatus() const {
    struct stat info {};
    ::fstat(directory_.get(), &info);
    return info;
}

}  // namespace files
