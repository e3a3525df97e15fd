// The one writer of whole files (the settings file, the timing diagram): what it replaces, what
// it writes into, what it refuses, and that a refusal leaves everything as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_cases.h"
#include "files/safe_file.h"
#include "first_difference.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using files::FileError;
using tool_support::ReadFile;
using tool_support::ScratchDir;
using tool_support::WriteFile;

// The directory iterator gives names in no set order, so they are sorted to compare equal to a
// fixed list. Names with a leading dot are included, which lets a leftover temporary file show up.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows links, so it reports the mode of the file a link leads to. The mask keeps the
// permission, set-id and sticky bits and drops the file type. A path that cannot be examined gives
// 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The error files::ReplaceFile throws, or an empty text when it succeeded.
std::string ReplaceError(const fs::path& path, const std::string& bytes) {
    // Only FileError becomes text; another exception type passes through and fails the calling
    // test.
    try {
        files::ReplaceFile(path.string(), bytes);
        return "";
    } catch (const files::FileError& e) {
        return e.what();
    }
}

// Every row writes to "out" in a fresh scratch directory. The row decides whether "out" is the
// file itself, a link or the start of a chain, and which file must receive the bytes.
TEST(SafeFile, ReplacesRegularFilesAndLinkTargetsKeepingTheirMode) {
    struct Case {
        const char* what;
        const char* link;    // what the written path links to ("" when it is the file itself)
        const char* target;  // the file that must end up with the bytes, from the scratch dir
        mode_t mode;         // the target's mode before; 0 when it does not exist
    };
    const Case kCases[] = {
        {"a plain file", "", "out", 0640},
        {"a file only its owner may read", "", "out", 0600},
        {"a new file", "", "out", 0},
        {"a relative link into another directory", "sub/target", "sub/target", 0604},
        {"a link to a missing file", "sub/target", "sub/target", 0},
        {"a chain of links", "chain", "sub/target", 0640},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::create_directory(dir / "sub");
        // The mode is set explicitly after the write, because the mode a file is created with
        // depends on the umask. With mode 0 the target stays absent, which makes a link to it
        // dangling.
        if (c.mode != 0) {
            WriteFile(dir / c.target, "old contents\n");
            fs::permissions(dir / c.target, static_cast<fs::perms>(c.mode));
        }
        // Two hops: "out" leads to "chain", which leads to "sub/target". Replacing the first hop's
        // target would destroy the second link.
        if (std::string(c.link) == "chain") {
            fs::create_symlink("sub/target", dir / "chain");
            fs::create_symlink("chain", dir / "out");
        } else if (*c.link != '\0') {
            // A relative link is resolved from the directory that holds it, not from the working
            // directory, so "sub/target" lands inside the scratch directory.
            fs::create_symlink(c.link, dir / "out");
        }

        ASSERT_EQ(ReplaceError(dir / "out", "new\n"), "");
        EXPECT_EQ(ReadFile(dir / c.target), "new\n");
        // An existing target keeps its own mode. A new one gets the usual creation mode: with a
        // umask of 022, 0666 & ~022 is 0644.
        EXPECT_EQ(
            ModeOf(dir / c.target), c.mode != 0 ? c.mode : 0666 & ~[] {
                // The umask can only be read by setting it, so it is set to 0 and put straight
                // back.
                mode_t mask = ::umask(0);
                ::umask(mask);
                return mask;
            }());
        // A rename over the link would leave a regular file here even though the bytes read back
        // correctly.
        EXPECT_EQ(fs::is_symlink(dir / "out"), *c.link != '\0');
        // No temporary file is left behind, in either directory.
        std::vector<std::string> top = Entries(dir.path());
        // The top directory rightly holds "sub", "out" and perhaps "chain", so only names with a
        // leading dot are counted. "sub" can be checked by its exact number of entries.
        EXPECT_EQ(std::count_if(top.begin(), top.end(),
                                [](const std::string& n) { return n.starts_with("."); }),
                  0);
        EXPECT_EQ(Entries(dir / "sub").size(), std::string(c.target).starts_with("sub") ? 1u : 0u);
    }
}

TEST(SafeFile, RootRewritingAnothersFileKeepsItTheirs) {
    if (!file_cases::Root()) GTEST_SKIP() << "only root can give a file away";
    ScratchDir dir;
    WriteFile(dir / "theirs", "old\n");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), file_cases::kNobody, file_cases::kNoGroup), 0);
    fs::permissions(dir / "theirs", static_cast<fs::perms>(0640));
    ASSERT_EQ(ReplaceError(dir / "theirs", "new\n"), "");
    struct stat info;
    // A file newly created by root would belong to root, so owner and group have to be carried
    // over along with the mode. With 0640, a wrong group would also change who may read it.
    ASSERT_EQ(::stat((dir / "theirs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, file_cases::kNobody);
    EXPECT_EQ(info.st_gid, file_cases::kNoGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SafeFile, WritesIntoDevicesAndFifosWithoutReplacingThem) {
    ScratchDir dir;
    // A FIFO is written into while someone reads it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for writing normally blocks until a reader opens it, so the reader needs its
    // own thread, started first. It finishes at end of file, once the writer has closed, and "got"
    // is looked at only after the join.
    std::thread reader([&] { got = ReadFile(dir / "fifo"); });
    EXPECT_EQ(ReplaceError(dir / "fifo", "through the pipe\n"), "");
    reader.join();
    EXPECT_EQ(got, "through the pipe\n");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

    if (!file_cases::MakeCharDevice(dir / "null", 3) ||
        !file_cases::MakeCharDevice(dir / "full", 7))
        GTEST_SKIP() << "device nodes need root";
    EXPECT_EQ(ReplaceError(dir / "null", "gone\n"), "");
    EXPECT_TRUE(fs::is_character_file(dir / "null"));
    // The device is reached through a link here, and the error must name the path the caller gave,
    // not the device behind it.
    fs::create_symlink("full", dir / "stdout");
    EXPECT_EQ(ReplaceError(dir / "stdout", "x"),
              (dir / "stdout").string() + ": cannot write it: No space left on device");
    EXPECT_TRUE(fs::is_character_file(dir / "full"));
    EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
}

TEST(SafeFile, RefusesWhatItCannotReplaceAndLeavesItAsItWas) {
    ScratchDir dir;
    fs::create_directory(dir / "directory");
    // A link to itself never resolves, so following it runs into the system's limit on links.
    fs::create_symlink("loop", dir / "loop");
    WriteFile(dir / "kept", "kept\n");
    struct Case {
        std::string path;
        std::string error;  // after "<path>: "
    };
    const Case kCases[] = {
        {(dir / "directory").string(), "is a directory"},
        {(dir / "missing" / "out").string(), "its directory does not exist"},
        {(dir / "loop").string(), "Too many levels of symbolic links"},
        {(dir / "directory" / ".").string(), "names no file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceError(c.path, "x"), c.path + ": " + c.error);
    }
    // The exact list shows that "missing" was not created and no temporary file remains. "locked"
    // is made only afterwards, so it is not in it.
    EXPECT_SAME_SEQUENCE(Entries(dir.path()),
                         (std::vector<std::string>{"directory", "kept", "loop"}));
    EXPECT_TRUE(fs::is_empty(dir / "directory"));

    // A directory the user may not write: nothing is created, the file stays.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    WriteFile(locked / "file", "old\n");
    file_cases::GiveToNobody(locked);
    if (file_cases::Root())
        ::chown((locked / "file").c_str(), file_cases::kNobody, file_cases::kNoGroup);
    // Without write permission the old file can still be reached, but nothing can be created
    // beside it. This comes last because the set-up above needs to write here.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by mode bits, so the attempt runs unprivileged. The result is a
    // number, 0 for the expected error; only the end of the text is compared, as the path comes
    // before it.
    EXPECT_EQ(file_cases::AsUnprivileged([&] {
                  const std::string error = ReplaceError(locked / "file", "new\n");
                  return error.ends_with(
                             "cannot create a temporary file beside it: "
                             "Permission denied")
                             ? 0
                             : 1;
              }),
              0);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(locked / "file"), "old\n");
    EXPECT_SAME_SEQUENCE(Entries(locked), std::vector<std::string>{"file"});
}

// Write and search permission without read permission (0300): files can be made and renamed
// in the directory, but it cannot be opened to sync it. The rename is made durable by syncing
// the file system that holds it instead, and the replacement is whole.
TEST(SafeFile, SyncsTheFileSystemWhereTheDirectoryCannotBeOpened) {
    ScratchDir dir;
    const fs::path blind = dir / "blind";
    fs::create_directory(blind);
    WriteFile(blind / "file", "old\n");
    file_cases::GiveToNobody(blind);
    if (file_cases::Root())
        ::chown((blind / "file").c_str(), file_cases::kNobody, file_cases::kNoGroup);
    fs::permissions(blind, fs::perms::owner_write | fs::perms::owner_exec);
    // The numbers tell the outcomes apart: 0 is a success without an error, 1 a failure that left
    // the old file, 2 an error raised after the new file was already in place.
    EXPECT_EQ(file_cases::AsUnprivileged([&] {
                  try {
                      files::ReplaceFile((blind / "file").string(), "new\n");
                  } catch (const files::FileError& e) {
                      return e.replaced() ? 2 : 1;
                  }
                  return 0;
              }),
              0);
    // Listing a directory needs read permission, so it is given back before Entries runs.
    fs::permissions(blind, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(blind / "file"), "new\n");
    EXPECT_SAME_SEQUENCE(Entries(blind), std::vector<std::string>{"file"});
}

TEST(SafeFile, TellsUpFrontWhatMayNotBeWritten) {
    ScratchDir dir;
    const fs::path own = dir / "own";
    fs::create_directory(own);
    WriteFile(own / "writable", "");
    WriteFile(own / "read-only", "");
    fs::create_directory(own / "closed");
    file_cases::GiveToNobody(own);
    if (file_cases::Root())
        for (const char* name : {"writable", "read-only", "closed"})
            ::chown((own / name).c_str(), file_cases::kNobody, file_cases::kNoGroup);
    // "own" itself stays writable, so "new" can be created there, and "read-only" is refused for
    // its own mode although its directory would allow a rename over it. "closed" can be searched
    // but not written, so "closed/new" fails on its directory.
    fs::permissions(own / "read-only", static_cast<fs::perms>(0444));
    fs::permissions(own / "closed", static_cast<fs::perms>(0555));
    struct Case {
        const char* name;
        const char* reason;  // "" when it may be written
    };
    static const Case kCases[] = {
        {"writable", ""},
        {"new", ""},
        {"read-only", "the file is not writable: Permission denied"},
        {"closed/new", "its directory is not writable: Permission denied"},
        {"missing/new", "its directory does not exist"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_cases::AsUnprivileged([&] {
                      // No reason at all is turned into an empty text, which matches the rows that
                      // may be written.
                      return files::WhyNotWritable((own / c.name).string()).value_or("") == c.reason
                                 ? 0
                                 : 1;
                  }),
                  0);
    }
}

}  // namespace
