#include "file_checks.h"

#include "files/safe_file.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tool {

namespace {

struct NamedFile {
    const char* option;
    std::string path;
    bool to_stdout;  // "-" of an output
};

// What makes two names the same file: its device and inode, or for a file still to be made
// (perhaps through a link to it) the absolute path it will have.
std::string Identity(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return fmt::format("inode {}:{}", info.st_dev, info.st_ino);
    std::string target;
    try {
        target = files::ResolveLinks(path);
    } catch (const files::FileError& e) {
        throw UsageError(e.what());
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return "path " + (error ? absolute : canonical).string();
}

}  // namespace

void CheckFiles(const board::BoardOptions& options, const std::optional<std::string>& svg,
                bool json) {
    std::vector<NamedFile> files;
    auto add = [&](const char* option, const std::optional<std::string>& path, bool output) {
        if (!path) return;
        if (path->empty()) throw UsageError(fmt::format("{}: the file name is empty", option));
        files.push_back({option, *path, output && *path == "-"});
    };
    add("--registry", options.registry_path, false);
    add("--trace", options.trace_path, true);
    add("--vcd", options.vcd_path, true);
    add("--svg", svg, true);

    std::vector<const char*> to_stdout;
    for (const NamedFile& file : files)
        if (file.to_stdout) to_stdout.push_back(file.option);
    if (to_stdout.size() > 1)
        throw UsageError(fmt::format("{} and {} both write to stdout (-): give one of them a file",
                                     to_stdout[0], to_stdout[1]));
    if (!to_stdout.empty() && json)
        throw UsageError(fmt::format("{} -: stdout holds the JSON; give a file", to_stdout[0]));

    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].to_stdout) continue;
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (files[j].to_stdout) continue;
            if (Identity(files[i].path) == Identity(files[j].path))
                throw UsageError(
                    fmt::format("{} and {} name the same file ({}): each needs its own",
                                files[i].option, files[j].option, files[j].path));
        }
    }
}

std::optional<std::string> SvgArgument(const Args& args) {
    std::optional<std::string> svg;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--svg" && i + 1 < args.size()) svg = args[++i];
        if (args[i].starts_with("--svg=")) svg = args[i].substr(6);
    }
    return svg;
}

bool OnlyReadsSettings(const std::string& command) {
    // Their library calls (Initialise, EnumerateModes, ValidateMode, GetAdapterInfo, ...) read
    // settings and never write one; the others may set a mode or change a property.
    static constexpr std::array kReaders = {"context", "crtc",     "describe", "encoder",
                                            "gtf",     "hardware", "info",     "match",
                                            "modes",   "pll",      "registry", "tables"};
    return std::find(kReaders.begin(), kReaders.end(), command) != kReaders.end();
}

}  // namespace tool
