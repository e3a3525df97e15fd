// Where a file is: its directory, held open, and its name there. A path is resolved once, the
// kernel following each symbolic link as it would for any program (so that its protections,
// such as fs.protected_symlinks, hold), and every later step works in that same directory by
// that same name, whatever happens to the path's links meanwhile.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "files/descriptor.h"

namespace files {

class FilePlace {
  public:
    // The place of path: a file there, or the place a file of that name would be made, also
    // when path is a link to a file not made yet. Throws FileError when path is longer than a
    // path may be, names a directory or no file at all, leads through a link the kernel will
    // not follow, or through too many links.
    static FilePlace Resolve(const std::string& path);

    const std::string& path() const { return path_; }  // as given: what messages call it
    int directory() const { return directory_.get(); }
    const std::string& name() const { return name_; }
    // Another name in the same directory as a message shows it (beside the path's directory).
    std::string Beside(const std::string& name) const;
    // What is at the name now, a link not followed; nothing when nothing is there (errno set).
    std::optional<struct stat> Look() const;
    // The directory's own status (its device and inode tell it from every other).
    struct stat DirectoryStatus() const;

  private:
    FilePlace(std::string path, Descriptor directory, std::string shown_directory,
              std::string name);

    std::string path_;
    Descriptor directory_;
    std::string shown_directory_;
    std::string name_;
};

}  // namespace files
