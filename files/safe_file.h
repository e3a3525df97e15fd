// Replacing whole files so that nothing is lost or clobbered: a file's contents are replaced
// through a temporary file beside it, so that a crash or a concurrent reader never sees half of
// it. (Reading is files/bounded_read.h.)
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// A file that cannot be read or written. what() is "<path>: <reason>".
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, const std::string& reason, bool replaced = false);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    // The new contents did replace the file; only making that durable (the directory's sync)
    // failed, so the file already holds them.
    bool replaced() const { return replaced_; }

  protected:
    // For errors whose message reads otherwise (a line number after the path).
    FileError(const std::string& path, const std::string& reason, const std::string& message);

  private:
    std::string path_;
    std::string reason_;
    bool replaced_ = false;
};

// The file a path names once symbolic links are followed; the file need not exist (a link to
// a missing file gives the missing file). Throws FileError on a loop of links.
std::string ResolveLinks(const std::string& path);

// Why ReplaceFile would fail on path for want of permission (the file, when it exists, or
// its directory not writable, no such directory, or an owner that a rewrite could not keep),
// or nothing when it may be written.
std::optional<std::string> WhyNotWritable(const std::string& path);

// What a replacement refuses besides directories.
struct ReplaceRules {
    bool regular_only = false;  // refuse a device or a FIFO instead of writing into it
    bool one_name = false;      // refuse a file of more than one hard link (NamesReason)
};

// Replaces the contents of path with bytes. Through a symbolic link the link's target is
// replaced, in its own directory. A regular file (or a missing one) is replaced atomically: a
// temporary file (TemporaryPrefix and six random letters) is created beside it with mode 0600
// (never through a link planted at that name), given the old file's owner, mode, ACLs and
// extended attributes, written, synced and renamed over it, and then the directory is synced.
// A file whose owner this user could not keep is refused (WhyOwnerCannotBeKept). SIGINT,
// SIGTERM and SIGHUP remove the temporary file before they end the process. Anything else that
// accepts writes (a character device, a FIFO) is written into, never replaced, unless the
// rules refuse it. Throws FileError; unless the error says replaced(), the file is as it was
// and no temporary file is left.
void ReplaceFile(const std::string& path, std::string_view bytes, ReplaceRules rules = {});

// ".NAME.tmp-": how the temporary files of a file named NAME begin.
std::string TemporaryPrefix(const std::string& name);

// Why a file with more than one hard link is not rewritten.
std::string NamesReason(const struct stat& info);

// Removes the temporary files a killed process left beside path (regular files of this user,
// or of anyone for root, named as ReplaceFile names them); returns how many. Only for a caller
// that holds the file's exclusive lock, so that no live replacement is among them.
size_t RemoveStaleTemporaries(const std::string& path);

}  // namespace files
