// An advisory lock that the processes using one file take before they first read it and hold
// until they are done with it, so that none of them works on a copy another has outdated. It
// is held on a lock file beside the file (".NAME.lock", left in place), since a lock on the
// file itself would be lost each time the file is replaced by a new one.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "files/file_place.h"
#include "files/safe_file.h"

namespace files {

// Another process holds the lock. what() is "<file> is in use by another ruziru".
class FileInUse : public FileError {
  public:
    explicit FileInUse(const std::string& file);
};

class FileLock {
  public:
    enum class Mode { Shared, Exclusive };  // shared: readers only, any number of them

    // Takes the lock of the file at place, waiting up to wait while another process holds it
    // (FileInUse after that). The lock file taken is the one at its name once the lock is
    // held: one deleted or replaced meanwhile is taken again at its name, so that every
    // process locks the same file. A missing lock file is made, mode 0644 whatever the umask, so
    // that every user who may use the file may take it. Nothing (no lock) only when the lock
    // file is missing and cannot be made (a directory the user may not write, a read-only file
    // system, no such directory): such a user cannot replace the file either. A lock file that
    // is there and cannot be opened (no permission, a symbolic link, not a regular file) is a
    // FileError: locking is never silently given up.
    static std::optional<FileLock> acquire(const FilePlace& place, Mode mode,
                                           std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept = default;
    ~FileLock() = default;  // closing the lock file releases the lock
    Mode mode() const { return mode_; }
    // Whether the lock file held is still the one at its name. When it is not (someone
    // deleted it), another process may have made a new one and locked that: this lock then
    // keeps no one out, and nothing may be written under it.
    bool StillAtItsName() const;

  private:
    FileLock(int fd, Mode mode, const FilePlace& place);
    Descriptor fd_;
    Mode mode_;
    Descriptor directory_;  // where the lock file's name is
    std::string name_;
};

}  // namespace files
