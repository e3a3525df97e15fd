#include "file_checks.h"

#include "files/file_place.h"
#include "files/output_file.h"
#include "files/safe_file.h"
#include "files/temporary_file.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tool {

namespace {

struct NamedFile {
    std::string label;   // as a message names it: "--svg", "line 3: --svg"
    std::string option;  // "--svg"
    std::string path;
    bool to_stdout;   // an output that goes to stdout ("-", or a name of stdout's file)
    bool from_stdin;  // the script read from stdin
    size_t line;      // the script line that names it; 0: the command line

    // The settings file is read and written; the script and the DLL are only read.
    bool output() const { return option != "--registry" && !only_read(); }
    bool only_read() const { return option == "script" || option == "--library"; }
    std::string shown() const { return from_stdin ? "script (stdin)" : option; }
};

// The directory a file is or will be made in, by device and inode, and its name there: what
// tells a name of the store's lock from any other, whatever way the directory is reached.
std::optional<std::pair<std::string, std::string>> Place(const std::string& path) {
    try {
        const files::FilePlace place = files::FilePlace::Resolve(path);
        const struct stat info = place.DirectoryStatus();
        return std::pair(fmt::format("{}:{}", info.st_dev, info.st_ino), place.name());
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

std::string InodeIdentity(const struct stat& info) {
    return fmt::format("inode {}:{}", info.st_dev, info.st_ino);
}

// What makes two names the same file: its device and inode, or for a file still to be made
// (perhaps through a link to it, or through another mount of its directory) its directory's
// device and inode and its name there, else the absolute path it will have. The script on
// stdin is the file stdin is, when it is one.
std::string Identity(const NamedFile& file) {
    struct stat info;
    if (file.from_stdin)
        return ::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) ? InodeIdentity(info)
                                                                          : "stdin";
    if (::stat(file.path.c_str(), &info) == 0) return InodeIdentity(info);
    if (const auto place = Place(file.path))
        return fmt::format("in {} {}", place->first, place->second);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file.path, error);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return "path " + (error ? absolute : canonical).string();
}

// A character device that is no terminal (/dev/null): what is written there vanishes or goes
// nowhere a reader sees, so any number of outputs may share it.
bool Shareable(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return !terminal;
}

// Throws when stdout is closed: the next file opened would take its place and get the output.
void RefuseClosedStdout() {
    struct stat info;
    if (::fstat(STDOUT_FILENO, &info) != 0)
        throw UsageError("stdout is closed: give it a file or /dev/null");
}

// Why a drawing could not be written where it is to go, found before anything runs.
std::optional<std::string> WhyNotWritable(const std::string& path) {
    try {
        const files::FilePlace place = files::FilePlace::Resolve(path);
        const std::optional<struct stat> there = place.Look();
        if (there && S_ISDIR(there->st_mode)) return "it is a directory";
        if (::faccessat(place.directory(), ".", W_OK | X_OK, AT_EACCESS) != 0)
            return fmt::format("its directory is not writable: {}", std::strerror(errno));
    } catch (const files::FileError& e) {
        return e.reason();
    }
    return std::nullopt;
}

// A name of stdout (/dev/stdout, /proc/self/fd/1, the file it is redirected to): an output
// there is written through stdout; a file read or kept there is refused. A settings file
// named "-" is the file ./-.
void MarkStdout(std::vector<NamedFile>& files) {
    RefuseClosedStdout();
    for (NamedFile& file : files) {
        if (file.to_stdout || file.from_stdin) continue;
        if (!files::NamesStdout(file.path == "-" ? "./-" : file.path)) continue;
        if (!file.output())
            throw UsageError(
                fmt::format("{} {} is where stdout goes: the output would be written into it",
                            file.label, file.path));
        file.to_stdout = true;
    }
}

// Two files that are one, where one of them is written.
void RefuseSameFiles(const std::vector<NamedFile>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].to_stdout) continue;
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (files[j].to_stdout || (files[i].only_read() && files[j].only_read())) continue;
            if (Shareable(files[i].path)) continue;
            if (files[i].line != 0 && files[j].line != 0 && files[i].option == files[j].option)
                continue;
            if (Identity(files[i]) != Identity(files[j])) continue;
            // A script line's file is named by its line, as its other errors are.
            const size_t line = std::max(files[i].line, files[j].line);
            const NamedFile& named = files[j].from_stdin ? files[i] : files[j];
            const std::string message =
                fmt::format("{} and {} name the same file ({}): each needs its own",
                            files[i].shown(), files[j].shown(), named.path);
            if (line == 0) throw UsageError(message);
            throw UsageError(fmt::format("line {}: {}; nothing was run", line, message));
        }
    }
}

}  // namespace

void CheckFiles(const board::BoardOptions& options, const std::vector<FileUse>& uses,
                bool json_lines) {
    std::vector<NamedFile> files;
    auto add = [&](const std::string& option, const std::optional<std::string>& path, bool output,
                   size_t line) {
        if (!path) return;
        const std::string label = line == 0 ? option : fmt::format("line {}: {}", line, option);
        if (path->empty()) throw UsageError(fmt::format("{}: the file name is empty", label));
        files.push_back({label, option, *path, output && *path == "-",
                         option == "script" && *path == "-", line});
    };
    add("--registry", options.registry_path, false, 0);
    add("--trace", options.trace_path, true, 0);
    add("--vcd", options.vcd_path, true, 0);
    for (const FileUse& use : uses)
        add(use.option, use.path, use.output, use.line);
    MarkStdout(files);

    // An output is never the store's lock or one of its temporary files: replacing the lock
    // would let a second writer in.
    if (options.registry_path)
        if (const auto store = Place(*options.registry_path))
            for (const NamedFile& file : files) {
                if (!file.output() || file.to_stdout) continue;
                const auto place = Place(file.path);
                if (!place || place->first != store->first) continue;
                const bool lock = place->second == "." + store->second + ".lock";
                if (lock || place->second.starts_with(files::TemporaryPrefix(store->second)))
                    throw UsageError(
                        fmt::format("{} {} is the settings file's {}: give another file",
                                    file.label, file.path, lock ? "lock" : "temporary file"));
            }
    // A drawing that cannot be written is found before the first line runs, as arguments are.
    for (const NamedFile& file : files)
        if (file.option == "--svg" && !file.to_stdout)
            if (const std::optional<std::string> why = WhyNotWritable(file.path))
                throw UsageError(
                    fmt::format("{} {}: cannot write it: {}", file.label, file.path, *why));

    std::vector<const NamedFile*> to_stdout;
    for (const NamedFile& file : files)
        if (file.to_stdout) to_stdout.push_back(&file);
    if (to_stdout.size() > 1 && to_stdout[0]->option != to_stdout[1]->option)
        throw UsageError(fmt::format("{} and {} both write to stdout (-): give one of them a file",
                                     to_stdout[0]->label, to_stdout[1]->label));
    if (!to_stdout.empty() && json_lines)
        throw UsageError(fmt::format("{} {}: stdout holds the JSON; give a file",
                                     to_stdout[0]->label, to_stdout[0]->path));
    RefuseSameFiles(files);
}

}  // namespace tool
