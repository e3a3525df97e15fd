// Replacing whole files so that nothing is lost or clobbered: a file's contents are replaced
// through a temporary file beside it, so that a crash or a concurrent reader never sees half of
// it. (Reading is files/bounded_read.h.)
#pragma once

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
// its directory not writable, or no such directory), or nothing when it may be written.
std::optional<std::string> WhyNotWritable(const std::string& path);

// Replaces the contents of path with bytes. Through a symbolic link the link's target is
// replaced, in its own directory. A regular file (or a missing one) is replaced atomically: a
// temporary file of a unique name is created beside it (never through a link planted at that
// name), written, synced and renamed over it, keeping the old file's mode (and its owner where
// the user may give it away), and then the
// directory is synced. Anything else that accepts writes (a character device, a FIFO) is
// written into, never replaced. Throws FileError; unless the error says replaced(), the file
// is as it was.
void ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace files
