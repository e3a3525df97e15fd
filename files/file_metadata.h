// What a rewritten file keeps of the file it replaces: its owner and group, its mode, its POSIX
// ACLs and its other extended attributes, all given to the temporary file before the rename.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace files {

// Why a rewrite by this process could not keep the owner and group of a file with info, in a
// directory with directory_info; nothing when it can (root, or the owner in the file's group).
std::optional<std::string> WhyOwnerCannotBeKept(const struct stat& info,
                                                const struct stat& directory_info);

// Gives the open temporary file fd the metadata of the file original (a descriptor of it, an
// O_PATH one will do; described by info). On failure, the step that failed ("cannot ...")
// with errno set; nothing when all was kept.
std::optional<std::string> CopyMetadata(int fd, int original, const struct stat& info);

}  // namespace files
