// The one reader of whole input files: the settings store, the script and the DLL. Every read
// has a byte cap, so that an endless device or a pipe that never stops cannot fill the memory,
// and no open waits: a FIFO without a writer reads as empty instead of hanging at the open,
// unless the reader is to wait for the writer as cat does (a script).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/file_place.h"
#include "files/safe_file.h"

namespace files {

// The kinds of file a reader takes. Directories and devices are always refused.
enum class Kinds {
    Regular,        // regular files only (links followed)
    RegularOrPipe,  // regular files, FIFOs and pipes (/dev/fd/N)
    // As RegularOrPipe, and a FIFO that has no writer yet is read once one comes, as cat
    // reads it: never taken for empty before its writer has written anything.
    RegularOrPipeAwaitingWriter,
};

// The bytes of path, at most limit of them. Throws FileError ("<path>: <reason>") when it is
// missing, cannot be read, is of a kind not taken, or holds more than limit bytes; a regular
// file that is too large is refused before anything is read.
std::string ReadBounded(const std::string& path, size_t limit, Kinds kinds = Kinds::Regular);

// As ReadBounded, but nothing when no file is there.
std::optional<std::string> ReadBoundedIfPresent(const std::string& path, size_t limit,
                                                Kinds kinds = Kinds::Regular);

// As ReadBoundedIfPresent, the file at place; errors name place.path().
std::optional<std::string> ReadBoundedIfPresent(const FilePlace& place, size_t limit,
                                                Kinds kinds = Kinds::Regular);

// Standard input to its end, at most limit bytes, named "stdin" in errors: a regular file, a
// pipe or a terminal (someone typing), never another device.
std::string ReadBoundedStdin(size_t limit);

}  // namespace files
