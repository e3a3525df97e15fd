#include "files/file_metadata.h"

#include <grp.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace files {

namespace {

bool InOwnGroups(gid_t group) {
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

// The names of original's extended attributes, NUL-separated; empty where the file system
// keeps none. Nothing on another failure (errno set).
std::optional<std::string> AttributeNames(const std::string& original) {
    for (;;) {
        const ssize_t size = ::listxattr(original.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::string();
            return std::nullopt;
        }
        std::string names(static_cast<size_t>(size), '\0');
        const ssize_t got = ::listxattr(original.c_str(), names.data(), names.size());
        if (got >= 0) return names.substr(0, static_cast<size_t>(got));
        if (errno != ERANGE) return std::nullopt;  // ERANGE: one was added meanwhile
    }
}

std::optional<std::string> AttributeValue(const std::string& path, int fd, const char* name) {
    for (;;) {
        const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0)
                                     : ::getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<size_t>(size), '\0');
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name, value.data(), value.size())
                                    : ::getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) return value.substr(0, static_cast<size_t>(got));
        if (errno != ERANGE) return std::nullopt;
    }
}

// Every extended attribute, the ACL (system.posix_acl_access) among them: it is set after the
// mode, since setting it also sets the group bits to its mask.
std::optional<std::string> CopyAttributes(int fd, const std::string& original) {
    const std::optional<std::string> names = AttributeNames(original);
    if (!names) return "cannot list the file's extended attributes";
    for (size_t at = 0; at < names->size();) {
        const std::string name = names->c_str() + at;
        at += name.size() + 1;
        const std::optional<std::string> value = AttributeValue(original, -1, name.c_str());
        if (!value) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return "cannot read the file's extended attribute " + name;
        }
        // One the new file has already (a security label given on creation) stays as it is.
        if (AttributeValue(original, fd, name.c_str()) == value) continue;
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0)
            return "cannot give the temporary file the file's extended attribute " + name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WhyOwnerCannotBeKept(const struct stat& info,
                                                const struct stat& directory_info) {
    if (::geteuid() == 0) return std::nullopt;
    if (info.st_uid != ::geteuid())
        return "it belongs to user " + std::to_string(info.st_uid) +
               ", and a rewrite by another user would take it from them";
    const gid_t new_group =
        (directory_info.st_mode & S_ISGID) != 0 ? directory_info.st_gid : ::getegid();
    if (info.st_gid != new_group && !InOwnGroups(info.st_gid))
        return "its group " + std::to_string(info.st_gid) +
               " is not one of this user's, and a rewrite could not keep it";
    return std::nullopt;
}

std::optional<std::string> CopyMetadata(int fd, int original, const struct stat& info) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return "cannot look at the temporary file";
    // The owner first: a change of owner clears the set-ID bits, which the mode then restores.
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        ::fchown(fd, info.st_uid, info.st_gid) != 0)
        return "cannot keep its owner (user " + std::to_string(info.st_uid) + ", group " +
               std::to_string(info.st_gid) + ")";
    if (::fchmod(fd, info.st_mode & 07777) != 0)
        return "cannot give the temporary file the file's mode";
    // The attributes are read through the descriptor's own name in /proc, which leads to the
    // very file it holds whatever its path now is (the *xattr calls take no O_PATH descriptor).
    return CopyAttributes(fd, "/proc/self/fd/" + std::to_string(original));
}

}  // namespace files
