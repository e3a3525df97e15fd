// An advisory lock that the processes using one file take before they first read it and hold
// until they are done with it, so that none of them works on a copy another has outdated. It
// is held on a lock file beside the file (".NAME.lock", left in place), since a lock on the
// file itself would be lost each time the file is replaced by a new one.
#pragma once

#include <chrono>
#include <optional>
#include <string>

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

    // Takes the lock of file (links followed), waiting up to wait while another process holds
    // it (FileInUse after that). A missing lock file is made, mode 0644 whatever the umask, so
    // that every user who may use the file may take it. Nothing (no lock) only when the lock
    // file is missing and cannot be made (a directory the user may not write, a read-only file
    // system, no such directory): such a user cannot replace the file either. A lock file that
    // is there and cannot be opened (no permission, a symbolic link, not a regular file) is a
    // FileError: locking is never silently given up.
    static std::optional<FileLock> acquire(const std::string& file, Mode mode,
                                           std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();
    Mode mode() const { return mode_; }

  private:
    FileLock(int fd, Mode mode) : fd_(fd), mode_(mode) {}
    int fd_;
    Mode mode_;
};

}  // namespace files
