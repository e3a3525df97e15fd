// Every file the tool touches: the settings file, the outputs, the script and stdout. Each case
// is a small fixture in a directory of its own: the files set up, the command, the exit status,
// the message, and the files' bytes and modes afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_cases.h"
#include "first_difference.h"
#include "store_fixture.h"
#include "subprocess.h"
#include "tool_support.h"

// The case tables leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using tool_support::ReadFile;
using tool_support::ScratchDir;
using tool_support::ToolRun;
using tool_support::WriteFile;

using tool_support::kStore;
using tool_support::WriteStore;

// How one run of the tool is set up. The case tables fill it by position, so the order of the
// fields matters: {{"--json", "info"}, "", false, {}, "full"} sends stdout to the file "full". A
// new field belongs at the end, with a default, or the existing tables change meaning.
struct Launch {
    std::vector<std::string> args;
    std::string stdin_text;
    bool unprivileged = false;           // as the unprivileged user when the tests run as root
    std::optional<rlim_t> file_limit;    // RLIMIT_FSIZE: a disk that fills up at this size
    std::optional<fs::path> stdout_to;   // stdout to this file instead of captured
    std::optional<fs::path> stdin_from;  // stdin from this file instead of stdin_text
    std::optional<mode_t> umask;         // the tool's umask, when not the tests' own
    bool stdout_appends = false;         // stdout_to opened as >> opens it
};

// Runs the tool in dir with the launch's conditions.
ToolRun RunIn(const fs::path& dir, const Launch& launch) {
    testing_support::SubprocessOptions options;
    options.stdin_text = launch.stdin_text;
    options.directory = dir;
    options.stdin_from = launch.stdin_from;
    options.stdout_to = launch.stdout_to;
    options.umask = launch.umask;
    // The limit is per file, not a total, and a write beyond it fails with "File too large", the
    // text the cases with 150 and 4096 bytes expect.
    if (launch.file_limit) options.limits.push_back({RLIMIT_FSIZE, *launch.file_limit});
    options.unprivileged = launch.unprivileged;
    // Appending matters only together with stdout_to; it keeps what the file already held, as the
    // ">> f" cases need.
    if (launch.stdout_appends)
        options.stdout_open = testing_support::SubprocessOptions::Open::Append;
    return tool_support::RunTool(launch.args, options);
}

// Permission bits with the setuid, setgid and sticky bits, without the file type. lstat looks at a
// link itself, not its target. A missing path gives 0, the same as a file of mode 000, so compare
// against a non-zero mode.
mode_t ModeOf(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

using Names = std::vector<std::string>;

// The names in a directory other than the store's lock file.
std::vector<std::string> EntriesButTheLock(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Saves may leave a lock file behind, so most checks look past it. Cases that must show
        // that no lock was made use tool_support::Entries instead, which lists every name.
        if (!name.ends_with(".lock")) names.push_back(name);
    }
    // Directory order is unspecified; the expected lists are written sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// One row of a table that RunCases works through: setup makes the files, the tool runs, then
// status, stderr and finally check are compared. A null check means that status and message are
// all the case is about.
struct FileCase {
    const char* what;
    std::function<void(const fs::path&)> setup;  // makes the files in the case's directory
    Launch launch;
    int status;
    std::string error;  // stderr, exactly ("" for none); "DIR" stands for the directory
    std::function<void(const fs::path&, const ToolRun&)> check;  // the files afterwards
    bool needs_root = false;                                     // device nodes
};

// Lets the static tables name a directory that exists only once the case runs: "DIR/gone/s.reg"
// gets the case directory's path in front of "/gone/s.reg". Both the arguments and the expected
// message go through it, so they agree.
std::string WithDir(std::string text, const fs::path& dir) {
    for (size_t at; (at = text.find("DIR")) != std::string::npos;)
        text.replace(at, 3, dir.string());
    return text;
}

// Runs each case in a new directory, so that no case sees another's files, and goes on after a
// failure. Every mismatch is reported with the case's own text through SCOPED_TRACE.
void RunCases(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped without a word when the tests do not run as root, so a pass then says nothing
        // about the device cases.
        if (c.needs_root && !file_cases::Root()) continue;
        ScratchDir scratch;
        // The cases take permissions away from their directory and may change its owner; a
        // subdirectory keeps that off the scratch directory itself.
        const fs::path dir = scratch / "case";
        fs::create_directory(dir);
        if (c.launch.unprivileged) file_cases::GiveToNobody(dir);
        // The setup runs as the tests' own user, after the directory may have been given away.
        // Files it makes as root therefore stay root's unless it calls Own on them.
        c.setup(dir);
        // The table is const, and the arguments and paths have to be changed for this directory,
        // so work is done on a copy.
        Launch launch = c.launch;
        for (std::string& arg : launch.args)
            arg = WithDir(arg, dir);
        // The redirected files are named relative to the case's directory in the tables, and made
        // full paths here because the tests' own working directory is another one.
        if (launch.stdout_to) launch.stdout_to = dir / *launch.stdout_to;
        if (launch.stdin_from) launch.stdin_from = dir / *launch.stdin_from;
        const ToolRun run = RunIn(dir, launch);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The whole of stderr is compared, so an extra warning fails a case just as a wrong
        // message does. An expected "" means silence.
        EXPECT_EQ(run.err, WithDir(c.error, dir));
        if (c.check) c.check(dir, run);
        fs::permissions(dir, fs::perms::owner_all);  // so that the scratch directory goes
    }
}

void Store(const fs::path& dir, const char* name = "s.reg") {
    WriteStore(dir / name);
}

void Nothing(const fs::path&) {}

void StoreOnly(const fs::path& dir) {
    Store(dir);
}

// The store's file is as it was, and nothing was left beside it.
void StoreKept(const fs::path& dir) {
    EXPECT_EQ(ReadFile(dir / "s.reg"), kStore);
    EXPECT_SAME_SEQUENCE(EntriesButTheLock(dir), std::vector<std::string>{"s.reg"});
}

// A plain search for the text anywhere in the file, not a match of a whole line; a missing file
// reads as empty and so holds nothing.
bool Holds(const fs::path& file, const std::string& line) {
    return ReadFile(file).find(line) != std::string::npos;
}

// As an owner of the case's files: the unprivileged user when the tests run as root.
void Own(const fs::path& path) {
    // Without root there is nothing to do, since the files already belong to the user the tool
    // runs as. lchown changes a link itself rather than what it leads to.
    if (file_cases::Root()) ::lchown(path.c_str(), file_cases::kNobody, file_cases::kNoGroup);
}

const std::string kBrightnessSet = "\"TvBrightness\"=dword:00000038";  // prop 8 33 5: 51 + 5

TEST(ToolFiles, SavesThatFailAreReportedAndLoseNothing) {
    // The tool is started inside the case's directory, so a relative --registry name shows up in
    // messages just as it was given.
    const std::string cannot_save = "error: s.reg: cannot save the settings: ";
    RunCases({
        {"a missing directory",
         Nothing,
         {{"--json", "--registry", "DIR/gone/s.reg", "prop", "8", "33", "5"}},
         2,
         "error: DIR/gone/s.reg: cannot save the settings: its directory does not exist\n",
         [](const fs::path& dir, const ToolRun& run) {
             // The command's own output still shows what the library answered.
             EXPECT_EQ(run.Lines().at(0)["result"], 1);
             // The missing directory must be reported, not created on the way.
             EXPECT_FALSE(fs::exists(dir / "gone"));
         }},
        {"a directory the user may not write",
         [](const fs::path& dir) {
             Store(dir);
             // The user owns the store and could write it, so the refusal can only come from the
             // directory, where the temporary file would have to be made.
             Own(dir / "s.reg");
             fs::permissions(dir, static_cast<fs::perms>(0555));
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}, "", true},
         2,
         cannot_save + "its directory is not writable: Permission denied\n",
         [](const fs::path& dir, const ToolRun&) { StoreKept(dir); }},
        {"a file the user may not write can still be looked at",
         [](const fs::path& dir) {
             Store(dir);
             Own(dir / "s.reg");
             fs::permissions(dir / "s.reg", static_cast<fs::perms>(0444));
         },
         {{"--registry", "s.reg", "registry"}, "", true},
         0,
         "",
         [](const fs::path& dir, const ToolRun& run) {
             EXPECT_NE(run.out.find("TvContrast = 2"), std::string::npos) << run.out;
             StoreKept(dir);
         }},
        {"a file the user may not write refuses the first save",
         [](const fs::path& dir) {
             Store(dir);
             Own(dir / "s.reg");
             // Renaming a new file over this one needs write permission on the directory alone,
             // which the user has here. The 0444 would not stop the replacement, so the tool has
             // to look at the file's own mode and refuse.
             fs::permissions(dir / "s.reg", static_cast<fs::perms>(0444));
         },
         {{"--registry", "s.reg", "script"}, "prop 8 33 5\nprop 4 33 2\ninfo\n", true},
         2,
         // Each line's failed save, at its line.
         cannot_save + "the file is not writable: Permission denied\n" + cannot_save +
             "the file is not writable: Permission denied\n",
         [](const fs::path& dir, const ToolRun& run) {
             StoreKept(dir);
             EXPECT_EQ(ModeOf(dir / "s.reg"), 0444u);
             EXPECT_NE(run.out.find("> info"), std::string::npos);  // the script went on
         }},
        {"a disk that fills up",
         [](const fs::path& dir) { Store(dir); },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}, "", false, 150},
         2,
         cannot_save + "cannot write the temporary file: File too large\n",
         [](const fs::path& dir, const ToolRun&) { StoreKept(dir); }},
        {"a directory that cannot be listed: saved, and made durable all the same",
         [](const fs::path& dir) {
             Store(dir);
             Own(dir / "s.reg");
             // Files can be made and renamed there, but it cannot be opened to sync it.
             fs::permissions(dir, static_cast<fs::perms>(0300));
         },
         {{"--json", "--registry", "s.reg", "script"}, "prop 8 33 5\nprop 4 33 2\n", true},
         0,
         "",
         [](const fs::path& dir, const ToolRun& run) {
             fs::permissions(dir, fs::perms::owner_all);
             // Each line of the script saves for itself and reports it, so both answers have to
             // say so, not just the last.
             for (const nlohmann::json& line : run.Lines())
                 EXPECT_EQ(line["saved"], true) << line;
             // Values from both script lines must be there: the second save may not drop what the
             // first one stored.
             EXPECT_TRUE(Holds(dir / "s.reg", kBrightnessSet));
             EXPECT_TRUE(Holds(dir / "s.reg", "\"TvFlickerFilter\"=dword:00000002"));
         }},
        {"option values that cannot be saved stop the tool before it runs",
         Nothing,
         {{"--registry", "DIR/gone/s.reg", "--number", "TvContrast=1", "set", "640x480x8"}},
         2,
         "error: DIR/gone/s.reg: cannot save the settings: its directory does not exist\n",
         nullptr},
        {"a writable file through a link: the link's target is replaced, its mode kept",
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             Store(dir / "real");
             // A mode unlike the 0644 a new file gets under the common umask of 022, so that a
             // replacement that forgot to carry it over would show.
             fs::permissions(dir / "real" / "s.reg", static_cast<fs::perms>(0640));
             fs::create_symlink("real/s.reg", dir / "link.reg");
         },
         {{"--registry", "link.reg", "prop", "8", "33", "5"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             // The rename has to land on the link's target. Done on the name that was given, it
             // would put a regular file in the link's place and leave real/s.reg with its old
             // contents.
             EXPECT_TRUE(fs::is_symlink(dir / "link.reg"));
             EXPECT_TRUE(Holds(dir / "real" / "s.reg", kBrightnessSet));
             EXPECT_EQ(ModeOf(dir / "real" / "s.reg"), 0640u);
             // The temporary file lives beside the target, not beside the link, so leftovers are
             // looked for here.
             EXPECT_SAME_SEQUENCE(EntriesButTheLock(dir / "real"),
                                  std::vector<std::string>{"s.reg"});
         }},
        {"--store-fault writes is the board's fault, not the file's",
         [](const fs::path& dir) { Store(dir); },
         {{"--registry", "s.reg", "--store-fault", "writes", "prop", "8", "33", "5"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) { StoreKept(dir); }},
    });
}

// Whatever is no regular file is turned away before the store is used. The checks list the
// directory with Entries, lock files included, so a lock made before the refusal would fail them.
TEST(ToolFiles, TheStoreMustBeARegularFileOfSensibleSize) {
    RunCases({
        {"an empty name",
         Nothing,
         {{"--registry", "", "registry"}},
         2,
         "error: --registry: the file name is empty\n",
         nullptr},
        {"a directory, refused before a lock file is made",
         [](const fs::path& dir) { fs::create_directory(dir / "d"); },
         {{"--registry", "d", "prop", "8", "33", "5"}},
         2,
         "error: d: is a directory\n",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_EQ(tool_support::Entries(dir), Names{"d"});
         }},
        {"a directory named with a slash",
         [](const fs::path& dir) { fs::create_directory(dir / "d"); },
         {{"--registry", "DIR/d/", "registry"}},
         2,
         "error: DIR/d/: names no file\n",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_EQ(tool_support::Entries(dir), Names{"d"});
             EXPECT_TRUE(fs::is_empty(dir / "d"));
         }},
        {"a FIFO, refused without waiting for a writer",
         [](const fs::path& dir) { ::mkfifo((dir / "fifo").c_str(), 0600); },
         {{"--registry", "fifo", "registry"}},
         2,
         "error: fifo: is not a regular file\n",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_EQ(tool_support::Entries(dir), Names{"fifo"});
         }},
        {"an endless device, refused before a lock file is made",
         [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "zero", 5); },
         {{"--registry", "zero", "prop", "8", "33", "5"}},
         2,
         "error: zero: is not a regular file\n",
         [](const fs::path& dir, const ToolRun&) {
             // Still the device after the refusal: no regular file was renamed over it.
             EXPECT_TRUE(fs::is_character_file(dir / "zero"));
             EXPECT_EQ(tool_support::Entries(dir), Names{"zero"});
         },
         true},
        {"a huge file, refused before it is read",
         [](const fs::path& dir) {
             WriteFile(dir / "big.reg", "");
             // 16 << 20 is 16,777,216, the largest size accepted, and one byte more is the
             // smallest refused. resize_file sets the length without the test writing 16 MiB.
             fs::resize_file(dir / "big.reg", (16u << 20) + 1);
         },
         {{"--registry", "big.reg", "registry"}},
         2,
         "error: big.reg: is larger than 16777216 bytes, more than any such file holds\n",
         nullptr},
    });
}

// The names are compared by the file they lead to, not by spelling: "./s.reg" and a hard link both
// count as the store. Two outputs that do not exist yet have no file to compare, yet "out" and
// "./out" must still be found equal, and neither may be created by the check.
TEST(ToolFiles, OutputsNeverOverwriteTheStoreOrEachOther) {
    const std::string same = " name the same file (s.reg): each needs its own\n";
    auto store_kept = [](const fs::path& dir, const ToolRun&) { StoreKept(dir); };
    RunCases({
        {"--trace on the store",
         StoreOnly,
         {{"--trace", "s.reg", "--registry", "s.reg", "modes"}},
         2,
         "error: --registry and --trace" + same,
         store_kept},
        {"--vcd on the store",
         StoreOnly,
         {{"--registry", "s.reg", "--vcd", "s.reg", "tv", "1", "1"}},
         2,
         "error: --registry and --vcd" + same,
         store_kept},
        {"diagram --svg on the store",
         StoreOnly,
         {{"--registry", "s.reg", "diagram", "640x480x8", "--svg", "s.reg"}},
         2,
         "error: --registry and --svg" + same,
         store_kept},
        {"diagram --svg on the store, through a hard link",
         [](const fs::path& dir) {
             Store(dir);
             fs::create_directory(dir / "other");
             // Two names of one inode: no comparison of the paths, even fully resolved, finds them
             // equal, only one of device and inode numbers.
             fs::create_hard_link(dir / "s.reg", dir / "other" / "s.reg");
         },
         {{"--registry", "s.reg", "diagram", "640x480x8", "--svg", "other/s.reg"}},
         2,
         "error: --registry and --svg name the same file (other/s.reg): each needs its own\n",
         nullptr},
        {"diagram --svg on the store in a script line",
         StoreOnly,
         {{"--registry", "s.reg", "script"}, "prop 8 33 5\ndiagram 640x480x8 --svg ./s.reg\n"},
         2,
         "error: line 2: --registry and --svg name the same file (./s.reg): each needs its "
         "own; nothing was run\n",
         store_kept},
        {"--trace and --vcd on one file not made yet",
         Nothing,
         {{"--trace", "out", "--vcd", "./out", "modes"}},
         2,
         "error: --trace and --vcd name the same file (./out): each needs its own\n",
         [](const fs::path& dir, const ToolRun&) { EXPECT_FALSE(fs::exists(dir / "out")); }},
        {"two outputs on stdout",
         Nothing,
         {{"--trace", "-", "--vcd", "-", "modes"}},
         2,
         "error: --trace and --vcd both write to stdout (-): give one of them a file\n",
         nullptr},
        {"an output on stdout with --json",
         Nothing,
         {{"--json", "diagram", "640x480x8", "--svg", "-"}},
         2,
         "error: --svg -: stdout holds the JSON; give a file\n",
         nullptr},
    });
}

TEST(ToolFiles, TheDrawingIsWrittenSafely) {
    RunCases({
        {"a link planted at the old temporary name leads nowhere",
         [](const fs::path& dir) {
             WriteFile(dir / "victim", "victim\n");
             // If the tool wrote to a fixed name of out.svg.tmp, it would follow this link and
             // overwrite the victim.
             fs::create_symlink("victim", dir / "out.svg.tmp");
         },
         {{"diagram", "640x480x8", "--svg", "out.svg"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_EQ(ReadFile(dir / "victim"), "victim\n");
             EXPECT_TRUE(ReadFile(dir / "out.svg").starts_with("<?xml"));
             // The link itself must survive as well, and three names leave no room for a temporary
             // of the tool's own.
             EXPECT_SAME_SEQUENCE(EntriesButTheLock(dir),
                                  (std::vector<std::string>{"out.svg", "out.svg.tmp", "victim"}));
         }},
        {"an old drawing is replaced keeping its mode",
         [](const fs::path& dir) {
             WriteFile(dir / "out.svg", "old");
             // 0600 differs from the 0644 that a new file gets under a umask of 022, so the check
             // can tell a kept mode from a fresh one.
             fs::permissions(dir / "out.svg", static_cast<fs::perms>(0600));
         },
         {{"diagram", "640x480x8", "--svg", "out.svg"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_TRUE(ReadFile(dir / "out.svg").starts_with("<?xml"));
             EXPECT_EQ(ModeOf(dir / "out.svg"), 0600u);
         }},
        {"a device is written into, never replaced",
         [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "null", 3); },
         {{"diagram", "640x480x8", "--svg", "null"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             // Writing a temporary and renaming it, right for a regular file, would turn the
             // device node into an ordinary file holding the drawing.
             EXPECT_TRUE(fs::is_character_file(dir / "null"));
         },
         true},
        {"a full device is an error, and stays a device",
         [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "full", 7); },
         {{"diagram", "640x480x8", "--svg", "full"}},
         2,
         "error: diagram: full: cannot write it: No space left on device\n",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_TRUE(fs::is_character_file(dir / "full"));
         },
         true},
        {"- is stdout, and holds the drawing alone",
         Nothing,
         {{"diagram", "640x480x8", "--svg", "-"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun& run) {
             // A drawing that goes to a file is announced on stdout with "drawn to" and its name
             // (see NamesAreShownEscapedAndTooLongPathsSaidSo). On stdout that line would spoil
             // the SVG, so the output must start and end with the document.
             EXPECT_TRUE(run.out.starts_with("<?xml")) << run.out;
             EXPECT_TRUE(run.out.ends_with("</svg>\n")) << run.out;
             EXPECT_TRUE(EntriesButTheLock(dir).empty());
         }},
    });
}

TEST(ToolFiles, OutputWriteErrorsAreErrors) {
    // The device can be opened but fails each write with "No space left on device", so these cases
    // reach the error only if the tool checks its writes and not just the open.
    auto full = [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "full", 7); };
    RunCases({
        {"--trace on a full device",
         full,
         {{"--trace", "full", "modes"}},
         2,
         "error: full: cannot write it: No space left on device\n",
         nullptr,
         true},
        {"--vcd on a full device",
         full,
         {{"--vcd", "full", "tv", "1", "1"}},
         2,
         "error: full: cannot write it: No space left on device\n",
         nullptr,
         true},
        {"JSON on a full stdout",
         full,
         {{"--json", "info"}, "", false, {}, "full"},
         2,
         "error: stdout: cannot write: No space left on device\n",
         nullptr,
         true},
        {"a trace cut short by a full disk",
         Nothing,
         {{"--trace", "trace", "set", "640x480x8"}, "", false, 4096},
         2,
         "error: trace: cannot write it: File too large\n",
         nullptr},
        {"a trace on stdout",
         Nothing,
         {{"--trace", "-", "init"}},
         0,
         "",
         [](const fs::path&, const ToolRun& run) {
             // The trace names each access by kind and port; a byte written to port 0x3C4, the VGA
             // sequencer's index, is one that init is sure to show.
             EXPECT_NE(run.out.find(" out8 3c4 "), std::string::npos) << run.out;
         }},
    });
}

TEST(ToolFiles, HostileInputGetsAShortSafeMessage) {
    // 10 << 20 is 10,485,760 digits. Linux does not take a single argument of that length, so this
    // number goes in through a script, where it is still below the 64 MiB cap.
    const std::string huge(10 << 20, '7');
    // The first script is built with its length, 18, because it holds a NUL byte that would
    // otherwise end it early; the message has to show that byte as \x00. The script past the cap
    // is 67,108,864 newlines and then "describe": with stdout empty, the tool cannot have run
    // lines while it was still reading.
    RunCases({
        {"control bytes in a script line",
         Nothing,
         {{"script"}, std::string("info\nin\x1b[2Jfo\0x 1\n", 18)},
         2,
         "error: line 2: 'in\\x1b[2Jfo\\x00x' is not a script command\n",
         nullptr},
        {"a directory as the script",
         Nothing,
         {{"script", "DIR"}},
         2,
         "error: cannot read the script DIR: is a directory\n",
         nullptr},
        {"an endless device as the script",
         [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "zero", 5); },
         {{"script", "zero"}},
         2,
         "error: cannot read the script zero: is a character device, not a file or a pipe\n",
         nullptr,
         true},
        {"an endless device on stdin",
         [](const fs::path& dir) { file_cases::MakeCharDevice(dir / "zero", 5); },
         {{"script", "-"}, "", false, {}, {}, "zero"},
         2,
         "error: cannot read the script stdin: is a character device, not a file or a pipe\n",
         nullptr,
         true},
        {"a script past its cap on stdin, as from yes",
         Nothing,
         {{"script", "-"}, std::string(size_t{64} << 20, '\n') + "describe\n"},
         2,
         "error: cannot read the script stdin: is larger than 67108864 bytes, more than any "
         "such file holds\n",
         [](const fs::path&, const ToolRun& run) { EXPECT_EQ(run.out, ""); }},
        {"an empty command",
         Nothing,
         {{""}},
         2,
         "error: an empty command name (see ruziru --help)\n",
         nullptr},
    });
    // A huge number's message: one line, the number cut to 60 digits; whatever echoes it, the
    // line stays short.
    ScratchDir dir;
    const std::string long_number(100000, '7');  // as long as one argument may be
    const ToolRun run = RunIn(dir.path(), {{"--bus-ns", long_number, "info"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "error: --bus-ns: '" + std::string(60, '7') +
                           "…' is not a number (decimal or 0x hex)\n");
    // The long text arrives as a command's argument, as the command name and inside a script line.
    // Each echo goes into an error message, and the bound of 500 bytes holds for 100,000 digits as
    // for ten million.
    for (const Launch& launch : {Launch{{"tv", "1", "1", long_number}}, Launch{{long_number}},
                                 Launch{{"script"}, "info\ntv 1 1 " + huge + "\n"}}) {
        const ToolRun other = RunIn(dir.path(), launch);
        EXPECT_EQ(other.status, 2);
        EXPECT_LT(other.err.size(), 500u) << other.err.substr(0, 500);
    }
}

// ---- the lock, the temporaries and the metadata a save keeps ----------------------------

// A POSIX ACL as the kernel stores it (system.posix_acl_access): the owner rw, user 65534 rw,
// the owning group nothing, the mask rw, others nothing.
std::string AclClosingTheGroup() {
    // 2 + 2 + 4 bytes without padding, the layout of one entry in the attribute, so the structs
    // can be appended as raw bytes on a little-endian machine.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    // The kernel wants the entries in this order of tags. An id of ~0u marks an entry that names
    // no particular user or group; only the second one does.
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 6, 65534}, {0x04, 0, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    // The version number 2 as a little-endian 32-bit word. The length is given because the literal
    // holds NUL bytes. With five entries the value comes to 4 + 5 * 8 = 44 bytes.
    std::string acl("\x02\0\0\0", 4);
    for (const Entry& e : entries)
        acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    return acl;
}

// The raw value of an extended attribute, or "none" when it is missing or cannot be read, which
// includes a value longer than the 256 bytes here. The length is passed on since ACL values hold
// NUL bytes.
std::string Attribute(const fs::path& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("none") : std::string(value, static_cast<size_t>(n));
}

TEST(ToolFiles, TheLockIsNeverSilentlyGivenUp) {
    const std::string set = "\"TvBrightness\"=dword:00000038";
    // Two cases sit one byte past the 255 that a file name may have. For the lock, "." + 250 +
    // ".lock" is 256. For the temporary, "." + 244 + ".tmp-" + 6 random characters is 256 too,
    // while the lock's name is only 250 long, so that run gets past the lock and fails at the
    // save.
    RunCases({
        {"a lock that exists and cannot be opened: an error before anything is read",
         [](const fs::path& dir) {
             Store(dir);
             Own(dir / "s.reg");
             WriteFile(dir / ".s.reg.lock", "");
             // With no permission bits at all, neither the unprivileged user nor the file's own
             // owner can open the lock, so the case works whether or not the tests run as root.
             fs::permissions(dir / ".s.reg.lock", fs::perms::none);
         },
         {{"--registry", "s.reg", "registry"}, "", true},
         2,
         "error: s.reg: cannot open its lock file .s.reg.lock: Permission denied\n",
         [](const fs::path& dir, const ToolRun& run) {
             EXPECT_EQ(run.out, "");
             StoreKept(dir);
         }},
        {"a lock made under umask 077 can be taken by every other user",
         StoreOnly,
         {{"--registry", "s.reg", "prop", "8", "33", "5"}, "", false, {}, {}, {}, 077},
         0,
         "",
         [set](const fs::path& dir, const ToolRun&) {
             // A plain open with 0644 under umask 077 would leave 0600, and other users could not
             // open the file to lock it. Read permission is enough for them, since flock works on
             // a descriptor opened for reading.
             EXPECT_EQ(ModeOf(dir / ".s.reg.lock"), 0644u);
             EXPECT_TRUE(Holds(dir / "s.reg", set));
         }},
        {"a symbolic link planted at the lock",
         [](const fs::path& dir) {
             Store(dir);
             WriteFile(dir / "victim", "victim\n");
             fs::create_symlink("victim", dir / ".s.reg.lock");
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}},
         2,
         "error: s.reg: its lock file .s.reg.lock is a symbolic link, which is never followed: "
         "remove it\n",
         [](const fs::path& dir, const ToolRun&) {
             // The victim stays as it was, and so does the store: without its lock the tool must
             // not go on to save.
             EXPECT_EQ(ReadFile(dir / "victim"), "victim\n");
             EXPECT_EQ(ReadFile(dir / "s.reg"), kStore);
         }},
        {"a FIFO planted at the lock",
         [](const fs::path& dir) {
             Store(dir);
             ::mkfifo((dir / ".s.reg.lock").c_str(), 0600);
         },
         {{"--registry", "s.reg", "registry"}},
         2,
         "error: s.reg: its lock file .s.reg.lock is not a regular file\n",
         nullptr},
        {"a name that makes the lock's name too long",
         Nothing,
         {{"--registry", std::string(250, 'n'), "registry"}},
         2,
         "error: " + std::string(250, 'n') +
             ": its name is too long for its lock file beside it (256 bytes, more than a name "
             "may have)\n",
         nullptr},
        {"a name that makes the temporary's name too long",
         Nothing,
         {{"--registry", std::string(244, 'n'), "prop", "8", "33", "5"}},
         2,
         "error: " + std::string(244, 'n') +
             ": cannot save the settings: its name is too long for the temporary file beside "
             "it (256 bytes, more than a name may have)\n",
         [](const fs::path& dir, const ToolRun&) { EXPECT_TRUE(EntriesButTheLock(dir).empty()); }},
        {"a store of two hard links is refused for writing",
         [](const fs::path& dir) {
             Store(dir);
             // A save replaces the file by renaming a new one over s.reg; t.reg would go on naming
             // the old inode with the old contents.
             fs::create_hard_link(dir / "s.reg", dir / "t.reg");
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}},
         2,
         "error: s.reg: has 2 names (hard links), and a rewrite would split them into two "
         "files: give it one name\n",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_EQ(ReadFile(dir / "s.reg"), kStore);
             // A count still at 2 shows that both names lead to the one file, which equal contents
             // alone would not.
             EXPECT_EQ(fs::hard_link_count(dir / "s.reg"), 2u);
         }},
        {"a store of two hard links can still be looked at",
         [](const fs::path& dir) {
             Store(dir);
             fs::create_hard_link(dir / "s.reg", dir / "t.reg");
         },
         {{"--registry", "s.reg", "registry"}},
         0,
         "",
         nullptr},
        {"stale temporaries of the store go, other files stay",
         [](const fs::path& dir) {
             Store(dir);
             // A temporary's name ends in six characters after "tmp-". "Ab3dE9" fits and is
             // removed by the next save; "notmine1" has eight and must be left alone.
             WriteFile(dir / ".s.reg.tmp-Ab3dE9", "a killed save");
             WriteFile(dir / ".s.reg.tmp-notmine1", "not a temporary's name");
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_SAME_SEQUENCE(EntriesButTheLock(dir),
                                  (std::vector<std::string>{".s.reg.tmp-notmine1", "s.reg"}));
         }},
        {"a value stored again unchanged on a read-only store",
         [](const fs::path& dir) {
             Store(dir);
             // The first run stores the value while the file is still writable; the case's own run
             // then finds the same value there and needs no write, so 0444 is no error. A failed
             // ASSERT in here leaves only the lambda, and the case runs on.
             ASSERT_EQ(RunIn(dir, {{"--registry", "s.reg", "prop", "8", "33", "5"}}).status, 0);
             Own(dir / "s.reg");
             fs::permissions(dir / "s.reg", static_cast<fs::perms>(0444));
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}, "", true},
         0,
         "",
         [set](const fs::path& dir, const ToolRun&) { EXPECT_TRUE(Holds(dir / "s.reg", set)); }},
        {"ACLs and extended attributes are kept",
         [](const fs::path& dir) {
             Store(dir);
             fs::permissions(dir / "s.reg", static_cast<fs::perms>(0640));
             // Set after the mode on purpose: storing the ACL changes the group bits to its mask,
             // from 0640 to 0660, while the owning group's own entry grants nothing.
             const std::string acl = AclClosingTheGroup();
             ASSERT_EQ(::setxattr((dir / "s.reg").c_str(), "user.origin", "board", 5, 0), 0);
             ASSERT_EQ(::setxattr((dir / "s.reg").c_str(), "system.posix_acl_access", acl.data(),
                                  acl.size(), 0),
                       0);
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}},
         0,
         "",
         [set](const fs::path& dir, const ToolRun&) {
             EXPECT_TRUE(Holds(dir / "s.reg", set));
             EXPECT_EQ(Attribute(dir / "s.reg", "user.origin"), "board");
             // Copying the mode alone to the new file would not do: a plain 0660 lets the owning
             // group read and write, which this ACL denies.
             EXPECT_EQ(Attribute(dir / "s.reg", "system.posix_acl_access"), AclClosingTheGroup());
             EXPECT_EQ(ModeOf(dir / "s.reg"), 0660u);  // the group bits show the ACL's mask
         }},
        {"an owner a non-root writer cannot keep refuses the save",
         [](const fs::path& dir) {
             Store(dir);  // root's, writable by all
             // Everyone may write the file and the directory belongs to the tool's user, so
             // ownership is the one thing left that can stop the save. Own is left out here on
             // purpose.
             fs::permissions(dir / "s.reg", static_cast<fs::perms>(0666));
         },
         {{"--registry", "s.reg", "prop", "8", "33", "5"}, "", true},
         2,
         "error: s.reg: cannot save the settings: it belongs to user 0, and a rewrite by "
         "another user would take it from them\n",
         [](const fs::path& dir, const ToolRun&) {
             StoreKept(dir);
             struct stat info;
             ASSERT_EQ(::stat((dir / "s.reg").c_str(), &info), 0);
             // Still root's: had the save gone through, the new file would belong to the
             // unprivileged user.
             EXPECT_EQ(info.st_uid, 0u);
         },
         true},
    });
}

// The temporary is created 0600 and only then given the file's mode: the open's own mode is
// what strace records. (LeakSanitizer cannot run under a tracer.)
TEST(ToolFiles, TheTemporaryIsPrivateUntilItHoldsTheFilesMode) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace";
    ScratchDir dir;
    Store(dir.path());
    fs::permissions(dir / "s.reg", static_cast<fs::perms>(0644));
    testing_support::SubprocessOptions options;
    options.directory = dir.path();
    // env turns the leak check off for the tool under strace. The log "calls" is a relative name,
    // so it lands in the scratch directory that options sets as the working directory.
    const testing_support::Subprocess traced = testing_support::RunSubprocess(
        {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-e", "trace=openat", "-o", "calls",
         RUZIRU_TOOL_PATH, "--registry", "s.reg", "prop", "8", "33", "5"},
        options);
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::string calls = ReadFile(dir / "calls");
    // The first mention of the temporary in the log is taken to be the call that creates it; the
    // text from there to the end of the line holds the flags and the mode.
    const size_t at = calls.find(".s.reg.tmp-");
    ASSERT_NE(at, std::string::npos) << calls;
    const std::string line = calls.substr(at, calls.find('\n', at) - at);
    // O_EXCL makes the open fail if the name is already there, a symbolic link included, so the
    // tool writes only into a file it has just made.
    EXPECT_NE(line.find("O_CREAT|O_EXCL"), std::string::npos) << line;
    EXPECT_NE(line.find(", 0600)"), std::string::npos) << line;
    // The last step: the finished file has the store's mode again, not the temporary's 0600.
    EXPECT_EQ(ModeOf(dir / "s.reg"), 0644u);
}

// A save that would pass the read cap is refused and the store stays as it was; a store near
// the cap costs memory for its bytes, not for its lines.
TEST(ToolFiles, TheStoreStaysWithinWhatCanBeReadBack) {
    ScratchDir dir;
    const std::string head = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Board]\r\n\"Big\"=\"";
    // The closing quote and line end add 3 bytes, so the file is 16 MiB - 8 + 3 = 16,777,211 bytes
    // long. It is 5 bytes under the cap and can be read, but one more value does not fit.
    const std::string big = head + std::string((16u << 20) - head.size() - 8, 'b') + "\"\r\n";
    WriteFile(dir / "s.reg", big);
    const ToolRun run = RunIn(dir.path(), {{"--registry", "s.reg", "prop", "8", "33", "5"}});
    EXPECT_EQ(run.status, 2);
    // The size the settings would take stands in the middle of the message; only the text around
    // it is compared, so the test does not depend on how the new value is laid out.
    EXPECT_TRUE(
        run.err.starts_with("error: s.reg: cannot save the settings: the settings would "
                            "take "))
        << run.err;
    EXPECT_TRUE(run.err.ends_with(" bytes, more than the 16777216 a settings file may hold\n"))
        << run.err;
    EXPECT_SAME_SEQUENCE(ReadFile(dir / "s.reg"), big);
    EXPECT_SAME_SEQUENCE(EntriesButTheLock(dir.path()), std::vector<std::string>{"s.reg"});

    // 16 MiB of blank lines: the tool's peak memory stays near the file's size.
    WriteFile(dir / "blank.reg",
              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Board]\n" + std::string((16u << 20) - 64, '\n'));
    // Run directly rather than through RunIn, because a ToolRun does not carry the peak memory or
    // the timeout.
    const testing_support::Subprocess listing = testing_support::RunSubprocess(
        {RUZIRU_TOOL_PATH, "--registry", (dir / "blank.reg").string(), "registry"});
    ASSERT_FALSE(listing.timed_out);
    EXPECT_EQ(listing.status, 0);
    // Sanitizers add memory of their own, so the bound says something only in a plain build.
    if (!RUZIRU_SANITIZED) {
        // The file has 16,777,152 blank lines after its header. Even one 8-byte pointer for each
        // line would take 128 MiB, above the 120 MiB allowed, so anything kept per line fails
        // here.
        EXPECT_LT(listing.max_rss_kib, 120 * 1024) << "KiB";  // 783 MB before
    }
}

// ---- two processes on one store ----------------------------------------------------------

TEST(ToolFiles, TwoToolsOnOneStoreLoseNoReportedWrite) {
    ScratchDir dir;
    Store(dir.path());
    // Each script stores its own values, 200 writes: one the TV brightness, one a refresh
    // rate. Both run at once; each either stores all of its writes or refuses to start.
    std::string brightness, refresh;
    // The last round, i = 199, decides what the file must hold in the end: 199 % 30 = 19 gives
    // brightness 51 + 19 = 70, which is 0x46, and 199 is odd, so the rate is 72.
    for (int i = 0; i < 200; ++i) {
        brightness += "prop 8 33 " + std::to_string(i % 30) + "\n";
        refresh += "prop 14 1 800 600 16 0 " + std::to_string(i % 2 == 0 ? 60 : 72) + "\n";
    }
    ToolRun first, second;
    // Each thread writes to a ToolRun of its own, and both are read only after the joins, so the
    // two runs need no lock between them in the test.
    std::thread a([&] {
        first = RunIn(dir.path(), {{"--registry", "s.reg", "script"}, brightness});
    });
    std::thread b([&] {
        second = RunIn(dir.path(), {{"--registry", "s.reg", "script"}, refresh});
    });
    a.join();
    b.join();
    const std::string refused = "error: s.reg is in use by another ruziru\n";
    // Which tool gets the store first is left open. Both may succeed, one after the other, or one
    // may give up waiting; a refused run must have printed nothing, as a sign that none of its
    // lines ran.
    for (const ToolRun* run : {&first, &second}) {
        EXPECT_TRUE(run->status == 0 || (run->status == 2 && run->err == refused)) << run->err;
        if (run->status == 2) {
            EXPECT_EQ(run->out, "");  // nothing ran
        }
    }
    // A tool is refused only because the other one holds the store, so both being refused would be
    // an error.
    EXPECT_TRUE(first.status == 0 || second.status == 0);
    const std::string file = ReadFile(dir / "s.reg");
    // When both succeeded, both values must be there: the later tool has to read the store after
    // it gets the lock, or its save would wipe out the earlier one's.
    if (first.status == 0) {
        EXPECT_NE(file.find("\"TvBrightness\"=dword:00000046"), std::string::npos)
            << file;  // 51+19
    }
    if (second.status == 0) {
        EXPECT_NE(file.find("\"RefreshRate800x600x16\"=\"72\""), std::string::npos) << file;
    }
}

TEST(ToolFiles, AHeldStoreIsWaitedForThenRefused) {
    ScratchDir dir;
    Store(dir.path());
    const fs::path lock_file = dir / ".s.reg.lock";
    // The test makes the lock file itself, under the name the tool uses. An flock belongs to the
    // open file, so this descriptor stands in for another running tool until it is closed.
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);

    // Readers share the lock: a command that only looks runs beside another reader.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_EQ(RunIn(dir.path(), {{"--registry", "s.reg", "registry"}}).status, 0);
    const auto start = std::chrono::steady_clock::now();
    // A command that may write needs the lock for itself, which the shared one held here prevents.
    // The clock readings around it measure how long the tool tries before it gives up.
    ToolRun writer = RunIn(dir.path(), {{"--registry", "s.reg", "set", "640x480x8"}});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(writer.status, 2);
    EXPECT_EQ(writer.err, "error: s.reg is in use by another ruziru\n");
    EXPECT_EQ(writer.out, "");
    EXPECT_GE(waited, std::chrono::seconds(2));   // it waited a while
    EXPECT_LT(waited, std::chrono::seconds(10));  // but not for ever

    // That a writer keeps readers out too is SettingsFile.TheLockWaitIsASettingOfTheStore.
    ::close(fd);
    // Closing the descriptor let the lock go, so the command that was refused now works. The lock
    // file is still there, and its mere presence must not count as "in use".
    EXPECT_EQ(RunIn(dir.path(), {{"--registry", "s.reg", "set", "640x480x8"}}).status, 0);
    // The literal stands for two backslashes in the file, which is how a .reg file writes a single
    // one inside quotes.
    EXPECT_TRUE(Holds(dir / "s.reg", "MODES_USED\\\\640x480x8"));
}

// ---- links: followed where the kernel follows them ---------------------------------------

// fs.protected_symlinks as the kernel has it: 0 when it is off (or unknown).
int ProtectedSymlinks() {
    // ReadFile gives "" for a file that cannot be opened, and stoi would throw on that, hence the
    // check for empty. The newline after the number does not trouble stoi.
    const std::string value = ReadFile("/proc/sys/fs/protected_symlinks");
    return value.empty() ? 0 : std::stoi(value);
}

// Another user's link in a shared sticky directory, leading to this user's own file: the kernel
// refuses to follow it, for the tool as for any program, and the file stays as it was.
TEST(ToolFiles, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
    // Only root can give a link to another user, and without that the kernel has no reason to
    // refuse it.
    if (!file_cases::Root()) GTEST_SKIP() << "the link's owner must be another user";
    if (ProtectedSymlinks() == 0) GTEST_SKIP() << "fs.protected_symlinks is 0 on this machine";
    auto shared_with_planted_links = [](const fs::path& dir) {
        // The rule applies in directories that are sticky and writable by all. There a link is
        // followed only if it belongs to the user following it or to the directory's owner; here
        // both of those are root, and the links are the unprivileged user's.
        fs::permissions(dir, static_cast<fs::perms>(01777));  // as /tmp
        WriteFile(dir / "mine", "mine\n");
        for (const char* link : {"drop.svg", "drop.reg"}) {
            fs::create_symlink("mine", dir / link);
            // lchown is needed because chown would follow the link and give away "mine" instead.
            ASSERT_EQ(::lchown((dir / link).c_str(), file_cases::kNobody, file_cases::kNoGroup), 0);
        }
    };
    auto mine_kept = [](const fs::path& dir, const ToolRun&) {
        EXPECT_EQ(ReadFile(dir / "mine"), "mine\n");
        // Entries counts lock files too, so neither a lock nor a temporary may appear beside the
        // links, and both links must still be there.
        EXPECT_EQ(tool_support::Entries(dir), (Names{"drop.reg", "drop.svg", "mine"}));
    };
    RunCases({
        {"diagram --svg through the planted link",
         shared_with_planted_links,
         {{"diagram", "640x480x8", "--svg", "drop.svg"}},
         2,
         "error: --svg drop.svg: cannot write it: cannot follow its symbolic link: Permission "
         "denied\n",
         mine_kept},
        {"the store through the planted link",
         shared_with_planted_links,
         {{"--registry", "drop.reg", "prop", "8", "33", "5"}},
         2,
         "error: drop.reg: cannot follow its symbolic link: Permission denied\n",
         mine_kept},
    });
}

// ---- outputs that are stdout -------------------------------------------------------------

// An output named by the file stdout goes to is written through stdout, in order with the rest
// of the output: the file then holds what `-` would have put on stdout, after what it held.
TEST(ToolFiles, AnOutputThatIsStdoutIsWrittenThroughIt) {
    struct StdoutCase {
        const char* what;
        std::vector<std::string> named, dashed;  // the output by the file's name, and as -
        bool appends;
    };
    const StdoutCase cases[] = {
        {"--trace f > f", {"--trace", "f", "init"}, {"--trace", "-", "init"}, false},
        {"--trace f >> f", {"--trace", "f", "init"}, {"--trace", "-", "init"}, true},
        {"--vcd f >> f", {"--vcd", "f", "tv", "1", "1"}, {"--vcd", "-", "tv", "1", "1"}, true},
        {"--svg f >> f",
         {"diagram", "640x480x8", "--svg", "f"},
         {"diagram", "640x480x8", "--svg", "-"},
         true},
    };
    for (const StdoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The run with "-" supplies the expected bytes, so the test needs no copy of a trace or
        // drawing. It relies on the same command giving the same output twice.
        const ToolRun dashed = RunIn(dir.path(), {c.dashed});
        ASSERT_EQ(dashed.status, 0) << dashed.err;
        // Text already in the file shows whether the tool appends or starts over: had it opened
        // "f" a second time and truncated it, this line would be gone.
        const std::string before = c.appends ? "earlier\n" : "";
        WriteFile(dir / "f", before);
        Launch launch{c.named};
        launch.stdout_to = dir / "f";
        launch.stdout_appends = c.appends;
        const ToolRun named = RunIn(dir.path(), launch);
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(named.err, "");
        // Equal bytes also rule out two descriptors with offsets of their own, which would let the
        // output and the rest of stdout overwrite each other.
        EXPECT_SAME_SEQUENCE(ReadFile(dir / "f"), before + dashed.out);
        // Replacing the file by a rename would cut it off from the shell's redirection, so no
        // temporary may show up.
        EXPECT_EQ(EntriesButTheLock(dir.path()), Names{"f"});
    }
    // Through a pipe: /proc/self/fd/1 is the pipe the tool writes to.
    ScratchDir dir;
    const ToolRun piped = RunIn(dir.path(), {{"diagram", "640x480x8", "--svg", "/proc/self/fd/1"}});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // A pipe can be neither replaced nor given a temporary beside it in /proc, so the drawing must
    // come straight through stdout.
    EXPECT_TRUE(piped.out.starts_with("<?xml")) << piped.out;
    EXPECT_TRUE(EntriesButTheLock(dir.path()).empty());
}

// ---- inputs are never outputs ------------------------------------------------------------

TEST(ToolFiles, NoOutputIsAFileTheRunReads) {
    const std::string script = "info\n";
    auto script_file = [script](const fs::path& dir) { WriteFile(dir / "s.txt", script); };
    auto script_kept = [script](const fs::path& dir, const ToolRun&) {
        EXPECT_EQ(ReadFile(dir / "s.txt"), script);
    };
    // For --registry, unlike --svg, --trace and the script, "-" is an ordinary file name, so the
    // store really is a file called "-" in the case's directory.
    auto dash_store = [](const fs::path& dir) { Store(dir, "-"); };
    auto dash_store_kept = [](const fs::path& dir, const ToolRun&) {
        EXPECT_EQ(ReadFile(dir / "-"), kStore);
    };
    // A script on stdin reaches the tool as an open descriptor without a name, so the clash has to
    // be found by asking which file the descriptor and the output's path lead to. Opening the
    // output first would empty the script before it was read.
    RunCases({
        {"the script on stdin and --trace",
         script_file,
         {{"--trace", "s.txt", "script"}, "", false, {}, {}, "s.txt"},
         2,
         "error: --trace and script (stdin) name the same file (s.txt): each needs its own\n",
         script_kept},
        {"the script on stdin and --vcd",
         script_file,
         {{"--vcd", "./s.txt", "script", "-"}, "", false, {}, {}, "s.txt"},
         2,
         "error: --vcd and script (stdin) name the same file (./s.txt): each needs its own\n",
         script_kept},
        {"the script on stdin and a line's --svg",
         [](const fs::path& dir) { WriteFile(dir / "s.txt", "diagram 640x480x8 --svg s.txt\n"); },
         {{"script"}, "", false, {}, {}, "s.txt"},
         2,
         "error: line 1: script (stdin) and --svg name the same file (s.txt): each needs its own; "
         "nothing was run\n",
         [](const fs::path& dir, const ToolRun&) {
             // The script names itself as its own output; its line must still be there afterwards.
             EXPECT_EQ(ReadFile(dir / "s.txt"), "diagram 640x480x8 --svg s.txt\n");
         }},
        {"a store named - is the file ./-, which --svg may not name",
         dash_store,
         {{"--registry", "-", "diagram", "640x480x8", "--svg", "./-"}},
         2,
         "error: --registry and --svg name the same file (./-): each needs its own\n",
         dash_store_kept},
        {"a store named - is the file ./-, which --trace may not name",
         dash_store,
         {{"--registry", "-", "--trace", "./-", "info"}},
         2,
         "error: --registry and --trace name the same file (./-): each needs its own\n",
         dash_store_kept},
        {"a store named - is written as the file ./-",
         dash_store,
         {{"--registry", "-", "prop", "8", "33", "5"}},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_TRUE(Holds(dir / "-", kBrightnessSet));
         }},
    });
}

// ---- the script from a FIFO ----------------------------------------------------------------

// A script that is a FIFO is read once its writer comes, as cat reads it: a tool started
// before the writer runs what the writer sends, never nothing.
TEST(ToolFiles, AScriptFifoWaitsForItsWriter) {
    ScratchDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ToolRun run;
    // The tool blocks until a writer comes, and that writer is this thread, so the run needs a
    // thread of its own.
    std::thread tool([&] {
        Launch launch{{"script", "fifo"}};
        run = RunIn(dir.path(), launch);
    });
    // The writer comes later than the tool: it opens once the tool holds the reading end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 1000; ++tries) {
        // With O_NONBLOCK, opening a FIFO for writing fails while nobody has it open for reading.
        // Success therefore proves that the tool is waiting, and a tool that never opens it cannot
        // hang the test: 1000 tries of 10 ms make about 10 seconds.
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (writer >= 0) {
        const std::string lines = "info\n";
        // Closing the writing end afterwards gives the tool its end of file; without that it would
        // go on waiting for more lines.
        EXPECT_EQ(::write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ::close(writer);
    }
    // Joined before the result is read and before anything can leave the test: destroying a thread
    // that was not joined ends the whole process. For the same reason the checks above are EXPECT,
    // not ASSERT.
    tool.join();
    EXPECT_GE(writer, 0) << "the tool did not wait for the writer: " << run.out;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("> info"), std::string::npos) << run.out;
}

// ---- what a new file's mode and a save's report say --------------------------------------

// A default ACL of the directory: the owner rwx, the group and others nothing.
std::string DefaultAclForOwnerOnly() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    // No user or group is named, so no mask entry is needed, and the value is 4 + 3 * 8 = 28 bytes
    // long.
    const Entry entries[] = {{0x01, 7, ~0u}, {0x04, 0, ~0u}, {0x20, 0, ~0u}};
    std::string acl("\x02\0\0\0", 4);
    for (const Entry& e : entries)
        acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    return acl;
}

// New files get the mode the kernel gives any new file in their directory: there the default
// ACL's, whatever the umask would give.
TEST(ToolFiles, ANewFilesModeFollowsTheDirectorysDefaultAcl) {
    auto owner_only = [](const fs::path& dir) {
        const std::string acl = DefaultAclForOwnerOnly();
        // Set on the case's directory before the run, so that every file made in it takes its
        // permissions from the ACL.
        ASSERT_EQ(::setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0),
                  0);
    };
    // Each case sets umask 022, which by itself would give a new file 0644. Under a default ACL
    // the umask is not used: the usual 0666 is cut down by the entries, the owner's 6 & 7 = 6 and
    // nothing for the group and others, which makes 0600. The outputs and the store must all come
    // to that.
    RunCases({
        {"a new drawing",
         owner_only,
         {{"diagram", "640x480x8", "--svg", "new.svg"}, "", false, {}, {}, {}, 022},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) { EXPECT_EQ(ModeOf(dir / "new.svg"), 0600u); }},
        {"a new store",
         owner_only,
         {{"--registry", "new.reg", "prop", "8", "33", "5"}, "", false, {}, {}, {}, 022},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) {
             EXPECT_TRUE(Holds(dir / "new.reg", kBrightnessSet));
             EXPECT_EQ(ModeOf(dir / "new.reg"), 0600u);
         }},
        {"a new trace, as before",
         owner_only,
         {{"--trace", "new.trace", "info"}, "", false, {}, {}, {}, 022},
         0,
         "",
         [](const fs::path& dir, const ToolRun&) { EXPECT_EQ(ModeOf(dir / "new.trace"), 0600u); }},
    });
}

// ---- names in messages -----------------------------------------------------------------

TEST(ToolFiles, NamesAreShownEscapedAndTooLongPathsSaidSo) {
    ScratchDir dir;
    // The name holds an escape and a bell byte, a sequence that would set a terminal's title if it
    // were printed raw. The file itself is still made under the real name; only the message
    // escapes it.
    const ToolRun drawn = RunIn(dir.path(), {{"diagram", "640x480x8", "--svg", "a\x1b]0;b\a.svg"}});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("drawn to a\\x1b]0;b\\x07.svg\n"), std::string::npos) << drawn.out;
    EXPECT_EQ(drawn.out.find('\x1b'), std::string::npos);

    // Each "./" stays in the same directory, so the path is valid but for its length: 2100 times 2
    // bytes and "s.reg" make 4205. Linux allows 4096 bytes with the closing NUL, hence the 4095 in
    // the message.
    std::string long_path;
    while (long_path.size() < 4200)
        long_path += "./";
    long_path += "s.reg";
    const ToolRun refused = RunIn(dir.path(), {{"--registry", long_path, "registry"}});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.ends_with(": its name is " + std::to_string(long_path.size()) +
                                      " bytes long, more than the 4095 a path may have\n"))
        << refused.err;
}

// ---- a hard link made during a save ------------------------------------------------------

// A second name given to the store between the save's check and its rename cannot be kept
// from splitting off; it is found after the rename and reported. The rename is held back a
// second (strace's delay) so that the link is made in that window.
TEST(ToolFiles, AHardLinkMadeDuringASaveIsReported) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace";
    ScratchDir dir;
    Store(dir.path());
    testing_support::SubprocessOptions options;
    options.directory = dir.path();
    testing_support::Subprocess traced;
    // strace holds each rename back on entry by 1,000,000 microseconds. The tool runs in a thread
    // so that this one can watch the directory meanwhile.
    std::thread tool([&] {
        traced = testing_support::RunSubprocess(
            {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", "calls", "-e",
             "trace=rename,renameat,renameat2", "-e",
             "inject=rename,renameat,renameat2:delay_enter=1000000", RUZIRU_TOOL_PATH, "--json",
             "--registry", "s.reg", "prop", "8", "33", "5"},
            options);
    });
    bool linked = false;
    // The temporary's name showing up means that a save is under way and the rename has not
    // happened yet; the link must be made right then. The loop gives up after 20,000 polls of 500
    // microseconds, about 10 seconds, if no temporary ever appears.
    for (int polls = 0; !linked && polls < 20000; ++polls) {
        for (const std::string& name : EntriesButTheLock(dir.path()))
            if (name.starts_with(".s.reg.tmp-"))
                linked = ::link((dir / "s.reg").c_str(), (dir / "other.reg").c_str()) == 0;
        if (!linked) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Joined first, because the ASSERT after it may leave the test while the thread still uses
    // traced.
    tool.join();
    ASSERT_TRUE(linked) << traced.err;
    // The exit status reports the split even though the new contents did reach s.reg; the output
    // below says "saved" all the same.
    EXPECT_EQ(traced.status, 2);
    EXPECT_NE(traced.err.find("error: s.reg: cannot save the settings: replaced, but meanwhile "
                              "someone gave the old file another name (a hard link), which "
                              "keeps the old contents: give it one name\n"),
              std::string::npos)
        << traced.err;
    // Saved, as the file holds it: what went wrong after is the error.
    EXPECT_NE(traced.out.find("\"saved\":true"), std::string::npos) << traced.out;
    EXPECT_TRUE(Holds(dir / "s.reg", kBrightnessSet));
    // The second name keeps the old inode, so it has the contents from before the save, just as
    // the message says.
    EXPECT_EQ(ReadFile(dir / "other.reg"), kStore);
}

}  // namespace
