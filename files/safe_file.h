// Replacing whole files so that nothing is lost or clobbered: a file's contents are replaced
// through a temporary file beside it, so that a crash or a concurrent reader never sees half of
// it. (Reading is files/bounded_read.h; where a file is, files/file_place.h.)
#pragma once

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

class FilePlace;

// A file that cannot be read or written. what() is "<path>: <reason>".
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& path, const std::string& reason, bool replaced = false);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    // The new contents did replace the file; only what came after (making them durable, or
    // a second name the file was given meanwhile) failed, so the file already holds them.
    bool replaced() const { return replaced_; }

  protected:
    // For errors whose message reads otherwise (a line number after the path).
    FileError(const std::string& path, const std::string& reason, const std::string& message);

  private:
    std::string path_;
    std::string reason_;
    bool replaced_ = false;
};

// The system's text for an errno value, as a FileError's reason gives it.
std::string ErrnoText(int error);

// The directory a file is to be in does not exist (no file can be made there).
class NoDirectory : public FileError {
  public:
    explicit NoDirectory(const std::string& path);
};

// Why ReplaceFile would fail at place for want of permission (the file, when it exists, or
// its directory not writable, or an owner that a rewrite could not keep), or nothing when it
// may be written.
std::optional<std::string> WhyNotWritable(const FilePlace& place);
// As above for the place path resolves to; the reason it cannot be resolved, if so.
std::optional<std::string> WhyNotWritable(const std::string& path);

// What a replacement refuses besides directories.
struct ReplaceRules {
    bool regular_only = false;  // refuse a device or a FIFO instead of writing into it
    bool one_name = false;      // refuse a file of more than one hard link (NamesReason)
};

// Replaces the contents of the file at place with bytes. A regular file (or a missing one) is
// replaced atomically through a TemporaryFile: for a rewrite it is made 0600 and given the old
// file's owner, mode, ACLs and extended attributes; a new file is made with the mode the kernel
// gives any new file there (0666 less the umask, or the directory's default ACL). It is
// written, synced and renamed over the file, and then the directory is synced (its whole file
// system, when the directory cannot be opened to sync it). A file whose owner this user could
// not keep is refused (WhyOwnerCannotBeKept). Anything else that accepts writes (a character
// device, a FIFO) is written into, never replaced, unless the rules refuse it. Throws
// FileError; unless the error says replaced(), the file is as it was and no temporary file is
// left. With one_name, a second name given to the file while it was replaced (a hard link,
// which then keeps the old contents) is such a replaced() error.
void ReplaceFile(const FilePlace& place, std::string_view bytes, ReplaceRules rules = {});
// As above at the place path resolves to (FilePlace::Resolve).
void ReplaceFile(const std::string& path, std::string_view bytes, ReplaceRules rules = {});

// Why a file with more than one hard link is not rewritten.
std::string NamesReason(const struct stat& info);

}  // namespace files
