// The temporary file a replacement writes beside the file it replaces, in three steps: made,
// then either committed (renamed over the file) or deleted. Nothing but these steps touches
// the temporary's name, so a half-made file is never left or taken for the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/descriptor.h"
#include "files/file_place.h"
#include "files/pending_temporary.h"

namespace files {

class TemporaryFile {
  public:
    // Makes ".NAME.tmp-" and six random letters beside place's file, never through a name
    // someone else made (a link among them), with mode given to the open: the kernel masks it by
    // the umask or by the directory's default ACL. SIGINT, SIGTERM and SIGHUP delete it until it
    // is committed. Throws FileError.
    TemporaryFile(const FilePlace& place, mode_t mode);
    ~TemporaryFile() { Delete(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    // Deletes it and throws FileError "<path>: <step>: <errno's text>".
    [[noreturn]] void Fail(const std::string& step);
    // Writes bytes and syncs them; on failure, Fail.
    void Write(std::string_view bytes);
    // Closes it and renames it over the file, which then holds its bytes. On failure, Fail.
    // Returns a descriptor of the file now there, for syncing what holds it.
    Descriptor Commit();
    // Removes it, unless committed; a second call does nothing.
    void Delete();

  private:
    const FilePlace* place_;
    Descriptor fd_;
    std::string name_;
    std::optional<PendingTemporary> pending_;
};

// ".NAME.tmp-": how the temporary files of a file named NAME begin.
std::string TemporaryPrefix(const std::string& name);

// Removes the temporary files a killed process left beside place's file (regular files of this
// user, or of anyone for root, named as TemporaryFile names them); returns how many. Only for a
// caller that holds the file's exclusive lock, so that no live replacement is among them.
size_t RemoveStaleTemporaries(const FilePlace& place);

}  // namespace files
