// A file the board writes as it runs (the port trace, the bus waveform), or stdout for "-" and
// for any name of the file stdout goes to.
// The writes happen inside the library's calls, where nothing may be thrown, so a failed write
// is kept and reported by close(): a trace cut short on a full disk is never taken for whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// A trace of this size holds some 7,000 mode sets (about 140 kB each), more than anyone reads;
// a file that grows past it is a runaway, stopped and reported before it fills the disk.
inline constexpr uint64_t kOutputFileLimit = uint64_t{1} << 30;

// Whether path is where stdout goes: "-", or another name of the file stdout writes to
// (/dev/stdout, /proc/self/fd/1, the file a shell redirected it to, a hard link of that). Such an
// output is written through stdout, in order with the rest, and never opened again by its name,
// which would cut the file or write over what stdout wrote. A character device that is no
// terminal (/dev/null) is shared by every writer, and so is not counted as stdout.
bool NamesStdout(const std::string& path);

class OutputFile {
  public:
    // Opens (truncates) the file, or takes stdout when path names it (NamesStdout); throws
    // FileError when it cannot. A regular file takes at most limit bytes: the write that would
    // pass it fails, as on a full disk. Files that do not grow (a device, a pipe) take any.
    explicit OutputFile(const std::string& path, uint64_t limit = kOutputFileLimit);
    ~OutputFile();  // closes what close() did not, its errors then unreported
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view text);
    // Flushes and closes (stdout is flushed only); throws FileError for the first write,
    // flush or close that failed. Later writes are dropped.
    void close();
    const std::string& path() const { return path_; }
    bool is_stdout() const { return is_stdout_; }

  private:
    void failed(const char* what);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool is_stdout_ = false;
    uint64_t limit_;  // none (the largest) for a file that does not grow
    uint64_t written_ = 0;
    std::optional<std::string> error_;
};

}  // namespace files
