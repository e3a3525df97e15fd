// A file the board writes as it runs (the port trace, the bus waveform), or stdout for "-".
// The writes happen inside the library's calls, where nothing may be thrown, so a failed write
// is kept and reported by close(): a trace cut short on a full disk is never taken for whole.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace files {

class OutputFile {
  public:
    // Opens (truncates) the file; throws FileError when it cannot.
    explicit OutputFile(const std::string& path);
    ~OutputFile();  // closes what close() did not, its errors then unreported
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view text);
    // Flushes and closes (stdout is flushed only); throws FileError for the first write,
    // flush or close that failed. Later writes are dropped.
    void close();
    const std::string& path() const { return path_; }

  private:
    void failed(const char* what);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool is_stdout_ = false;
    std::optional<std::string> error_;
};

}  // namespace files
