/*
 * Starts the tool as a child process for a test and gathers its status and both output streams
 * into a ToolRun, which the test reads raw, as JSON lines or through ExpectUsageError. The string
 * overload of RunTool only fills in stdin and hands on to the one that takes options. ScratchDir
 * gives the files of a run a directory that goes when the object does.
 */
#include "tool_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tool_support {

std::vector<nlohmann::json> ToolRun::Lines() const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    // A line that is not JSON, an empty one included, makes parse throw.
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruziru-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so pattern is the real path only
    // after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += '\'';
    return quoted;
}

ToolRun RunTool(const std::vector<std::string>& args,
                const testing_support::SubprocessOptions& options) {
    std::vector<std::string> argv{RUZIRU_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::Subprocess run = testing_support::RunSubprocess(argv, options);
    return {run.status, std::move(run.out), std::move(run.err)};
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdin_text) {
    testing_support::SubprocessOptions options;
    options.stdin_text = stdin_text;
    return RunTool(args, options);
}

void ExpectUsageError(const ToolRun& run, const std::string& fragment) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("error: ")) << run.err;
    // The first newline being the last character means one whole line. An empty err would pass
    // here too (npos on both sides); the prefix check above catches it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
    EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
}

}  // namespace tool_support
