// Running the ruziru binary from a test: arguments, optional stdin, captured output and status;
// the files of a test's own scratch directory.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "concat.h"
#include "subprocess.h"

namespace tool_support {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit normally (a crash)
    std::string out;
    std::string err;

    // stdout as JSON Lines.
    std::vector<nlohmann::json> Lines() const;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
// The names in dir, sorted.
std::vector<std::string> Entries(const std::filesystem::path& dir);

// A scratch directory of its own per test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// arg quoted for a POSIX shell.
std::string Quoted(const std::string& arg);

// Runs the tool with args under options (stdin, directory, user, limits); captures stdout and
// stderr.
ToolRun RunTool(const std::vector<std::string>& args,
                const testing_support::SubprocessOptions& options);
// Runs the tool with args, feeding stdin_text.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdin_text = "");

// A command-line fault: exit status 2, nothing on stdout, and one "error: " line on stderr
// holding fragment.
void ExpectUsageError(const ToolRun& run, const std::string& fragment = "");

}  // namespace tool_support
