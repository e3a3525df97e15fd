// Running the ruziru binary from a test: arguments, optional stdin, captured output and status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch directory of its own per test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ruziru-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += '\'';
    return quoted;
}

// Runs the tool with args, feeding stdin_text; captures stdout and stderr.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdin_text = "") {
    std::vector<std::string> argv{RUZIRU_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::Subprocess run = testing_support::RunSubprocess(argv, {stdin_text});
    return {run.status, std::move(run.out), std::move(run.err)};
}

}  // namespace tool_support
