// The settings store's file as a unit: the lock and its wait, what the store refuses to write
// (a FIFO swapped in, a second hard link, a file past the read cap), what it leaves alone (an
// unchanged value), the temporaries it removes, and the output files' own cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "board/settings_store.h"
#include "file_cases.h"
#include "files/output_file.h"
#include "files/safe_file.h"
#include "store_fixture.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using board::SettingsStore;
using tool_support::ReadFile;
using tool_support::ScratchDir;
using tool_support::WriteFile;

using tool_support::kStore;
using tool_support::WriteStore;

std::string ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const files::FileError& e) {
        return e.what();
    }
    return "";
}

int CountTemporaries(const fs::path& dir) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
    return count;
}

// The wait is the store's setting: a held lock is reported after it, not after the tool's 3 s;
// readers share the lock, and a writer keeps readers out.
TEST(SettingsFile, TheLockWaitIsASettingOfTheStore) {
    ScratchDir dir;
    const std::string path = (dir / "s.reg").string();
    WriteStore(path);
    const int fd = ::open((dir / ".s.reg.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    struct Case {
        int held;
        bool only_reading;
        bool refused;
    };
    for (const Case& c : {Case{LOCK_SH, true, false}, Case{LOCK_SH, false, true},
                          Case{LOCK_EX, true, true}, Case{LOCK_EX, false, true}}) {
        SCOPED_TRACE(std::to_string(c.held) + (c.only_reading ? " reader" : " writer"));
        ASSERT_EQ(::flock(fd, c.held), 0);
        SettingsStore store;
        store.set_lock_wait(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        const std::string error = ErrorOf([&] { store.open(path, c.only_reading); });
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(error, c.refused ? path + " is in use by another ruziru" : "");
        if (c.refused) {
            EXPECT_GE(waited, std::chrono::milliseconds(100));
            EXPECT_LT(waited, std::chrono::milliseconds(1500));
        }
    }
    ::close(fd);
}

// A FIFO put where the store's file was is refused at the next save, at once, never opened
// (opening it to write would wait for a reader for ever, the lock held).
TEST(SettingsFile, AFifoSwappedInIsRefusedWithoutWaiting) {
    ScratchDir dir;
    const fs::path path = dir / "s.reg";
    WriteStore(path);
    SettingsStore store;
    store.open(path.string());
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { store.put_number("TvBrightness", 5); }),
              path.string() + ": is not a regular file");
    EXPECT_EQ(store.number("TvBrightness"), std::nullopt);
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST(SettingsFile, WritesOnlyWhatChangesAndOnlyWhatCanBeReadBack) {
    ScratchDir dir;
    const fs::path path = dir / "s.reg";
    WriteStore(path);
    {
        SettingsStore store;
        store.open(path.string());
        // The same value again: no rewrite (the file keeps its inode and bytes).
        struct stat before, after;
        ::stat(path.c_str(), &before);
        store.put_number("TvContrast", 2);
        store.save();  // nothing put_unsaved: nothing to write
        ::stat(path.c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(ReadFile(path), kStore);

        // A value that would take the file past the read cap is refused; nothing changes.
        const std::string huge(board::kRegFileLimit, 'x');
        const std::string error = ErrorOf([&] { store.put_text("Huge", huge); });
        EXPECT_NE(error.find(": the settings would take "), std::string::npos) << error;
        EXPECT_NE(error.find(" bytes, more than the 16777216 a settings file may hold"),
                  std::string::npos)
            << error;
        EXPECT_EQ(store.bytes("Huge"), std::nullopt);
        EXPECT_EQ(ReadFile(path), kStore);
        EXPECT_EQ(CountTemporaries(dir.path()), 0);
    }
    // A read-only store takes an unchanged value without complaint.
    SettingsStore reader;
    reader.open(path.string(), true);
    EXPECT_EQ(ErrorOf([&] { reader.put_number("TvContrast", 2); }), "");
    EXPECT_NE(ErrorOf([&] { reader.put_number("TvContrast", 3); }), "");
}

TEST(SettingsFile, ASecondHardLinkIsRefusedForWritingOnly) {
    ScratchDir dir;
    const fs::path path = dir / "s.reg";
    WriteStore(path);
    fs::create_hard_link(path, dir / "t.reg");
    SettingsStore writer;
    EXPECT_EQ(ErrorOf([&] { writer.open(path.string()); }),
              path.string() +
                  ": has 2 names (hard links), and a rewrite would split them into two files: "
                  "give it one name");
    SettingsStore reader;
    EXPECT_EQ(ErrorOf([&] { reader.open(path.string(), true); }), "");
    EXPECT_EQ(reader.number("TvContrast"), 2u);
}

// Under the exclusive lock the temporaries a killed writer left are removed; a file that only
// looks like one, or a reader's open, removes nothing.
TEST(SettingsFile, StaleTemporariesGoUnderTheExclusiveLock) {
    ScratchDir dir;
    const fs::path path = dir / "s.reg";
    WriteStore(path);
    for (const char* name : {".s.reg.tmp-abcDE1", ".s.reg.tmp-zzzzz9", ".s.reg.tmp-short",
                             ".s.reg.tmp-toolong1", ".t.reg.tmp-abcdef", "s.reg.tmp-abcdef"})
        WriteFile(dir / name, "left");
    fs::create_directory(dir / ".s.reg.tmp-dir123");
    SettingsStore reader;
    reader.open(path.string(), true);
    EXPECT_EQ(CountTemporaries(dir.path()), 7);
    SettingsStore writer;
    writer.set_lock_wait(std::chrono::milliseconds(0));
    EXPECT_NE(ErrorOf([&] { writer.open(path.string()); }), "");  // the reader holds it
    reader = SettingsStore();
    SettingsStore second;
    second.open(path.string());
    EXPECT_FALSE(fs::exists(dir / ".s.reg.tmp-abcDE1"));
    EXPECT_FALSE(fs::exists(dir / ".s.reg.tmp-zzzzz9"));
    EXPECT_EQ(CountTemporaries(dir.path()), 5);  // the other names and the directory stay
}

// SIGINT, SIGTERM and SIGHUP during saves: the process dies of the signal, and no temporary
// is left. Each child saves 2 MB over and over, so the signal mostly lands inside a save.
TEST(SettingsFile, SignalsRemoveTheTemporaryBeingWritten) {
    ScratchDir dir;
    const std::string bytes(2 << 20, 'x');
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        if (now.sa_handler == SIG_IGN) continue;  // ignored by whoever started the tests
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::to_string(signal) + " round " + std::to_string(round));
            const fs::path path = dir / ("f" + std::to_string(signal));
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The handlers are this process's, inherited or installed by the first save.
                files::ReplaceFile(path.string(), bytes);  // handlers installed now
                (void)!::write(ready[1], "r", 1);
                for (;;)
                    files::ReplaceFile(path.string(), bytes);
            }
            char c;
            ASSERT_EQ(::read(ready[0], &c, 1), 1);
            ::close(ready[0]);
            ::close(ready[1]);
            ::usleep(static_cast<useconds_t>(2000 + 3000 * round));
            ::kill(pid, signal);
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(CountTemporaries(dir.path()), 0);
            EXPECT_EQ(fs::file_size(path), bytes.size());
        }
    }
}

TEST(SettingsFile, AnOutputFileStopsAtItsCap) {
    ScratchDir dir;
    files::OutputFile out((dir / "trace").string(), 10);
    out.write("0123456789");
    out.write("X");
    out.write("Y");
    EXPECT_EQ(ErrorOf([&] { out.close(); }),
              (dir / "trace").string() +
                  ": cannot write it: it would grow past 10 bytes, more than any run should write");
    EXPECT_EQ(ReadFile(dir / "trace"), "0123456789");

    // A file that does not grow (a null device) takes any amount.
    if (!file_cases::MakeCharDevice(dir / "null", 3)) GTEST_SKIP() << "device nodes need root";
    files::OutputFile null((dir / "null").string(), 10);
    null.write(std::string(100, 'x'));
    EXPECT_EQ(ErrorOf([&] { null.close(); }), "");
}

// The store is resolved once, when it is opened: a link swapped later changes nothing, and
// every save lands where the first did, beside the lock that was taken.
TEST(SettingsFile, SavesStayWhereTheStoreWasOpened) {
    ScratchDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    tool_support::WriteStore(dir / "a" / "s.reg");
    tool_support::WriteStore(dir / "b" / "s.reg");
    fs::create_symlink("a/s.reg", dir / "s.reg");
    SettingsStore store;
    store.open((dir / "s.reg").string());
    store.put_number("TvBrightness", 5);
    fs::remove(dir / "s.reg");
    fs::create_symlink("b/s.reg", dir / "s.reg");
    store.put_number("TvFlickerFilter", 2);
    const std::string a = ReadFile(dir / "a" / "s.reg");
    EXPECT_NE(a.find("\"TvBrightness\"=dword:00000005"), std::string::npos) << a;
    EXPECT_NE(a.find("\"TvFlickerFilter\"=dword:00000002"), std::string::npos) << a;
    EXPECT_EQ(ReadFile(dir / "b" / "s.reg"), kStore);
    EXPECT_TRUE(fs::exists(dir / "a" / ".s.reg.lock"));
    EXPECT_FALSE(fs::exists(dir / "b" / ".s.reg.lock"));

    // A link planted at the name of a store not made yet is replaced, never written through.
    WriteFile(dir / "victim", "victim\n");
    SettingsStore fresh;
    fresh.open((dir / "new.reg").string());
    fs::create_symlink("victim", dir / "new.reg");
    fresh.put_number("TvBrightness", 5);
    EXPECT_EQ(ReadFile(dir / "victim"), "victim\n");
    EXPECT_FALSE(fs::is_symlink(dir / "new.reg"));
    EXPECT_NE(ReadFile(dir / "new.reg").find("TvBrightness"), std::string::npos);
}

// A lock file deleted while a store holds it: the next process makes a new one and locks it.
// The holder's saves are refused from then on, so that the newcomer's writes stand; a process
// that was waiting on the deleted file takes the new one instead.
TEST(SettingsFile, ALockFileDeletedWhileHeldKeepsNoOneOut) {
    ScratchDir dir;
    const fs::path path = dir / "s.reg";
    tool_support::WriteStore(path);
    auto first = std::make_unique<SettingsStore>();
    first->set_lock_wait(std::chrono::milliseconds(100));
    first->open(path.string());
    fs::remove(dir / ".s.reg.lock");
    SettingsStore second;
    second.set_lock_wait(std::chrono::milliseconds(100));
    second.open(path.string());
    second.put_number("TvBrightness", 7);
    EXPECT_EQ(ErrorOf([&] { first->put_number("TvBrightness", 9); }),
              path.string() +
                  ": its lock file was deleted while this process held it, so another process "
                  "may be writing it");
    EXPECT_NE(ReadFile(path).find("\"TvBrightness\"=dword:00000007"), std::string::npos);

    // A third store waits on the lock file, which is deleted before its holder lets it go.
    first.reset();
    std::optional<SettingsStore> waiter;
    std::string waiter_error;
    std::thread waiting([&] {
        waiter.emplace();
        waiter->set_lock_wait(std::chrono::seconds(5));
        waiter_error = ErrorOf([&] { waiter->open(path.string()); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::remove(dir / ".s.reg.lock");
    second = SettingsStore();  // lets the deleted lock file go: the waiter gets it
    waiting.join();
    EXPECT_EQ(waiter_error, "");
    EXPECT_TRUE(fs::exists(dir / ".s.reg.lock"));
    SettingsStore late;
    late.set_lock_wait(std::chrono::milliseconds(100));
    EXPECT_EQ(ErrorOf([&] { late.open(path.string()); }),
              path.string() + " is in use by another ruziru");
}

// A rewrite keeps the owner or is refused: decided before anything is made (unprivileged
// here; as root every owner can be kept).
TEST(SettingsFile, AnOwnerThatCannotBeKeptRefusesTheRewrite) {
    if (!file_cases::Root()) GTEST_SKIP() << "needs a file of another user";
    ScratchDir dir;
    const fs::path own = dir / "own";
    fs::create_directory(own);
    file_cases::GiveToNobody(own);
    WriteFile(own / "roots", "old\n");
    fs::permissions(own / "roots", static_cast<fs::perms>(0666));
    WriteFile(own / "mine", "old\n");
    ::chown((own / "mine").c_str(), file_cases::kNobody, 0);  // a group nobody is not in
    fs::permissions(own / "mine", static_cast<fs::perms>(0666));
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case kCases[] = {
        {"roots", "it belongs to user 0, and a rewrite by another user would take it from them"},
        {"mine", "its group 0 is not one of this user's, and a rewrite could not keep it"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (own / c.name).string();
        EXPECT_EQ(file_cases::AsUnprivileged([&] {
                      return files::WhyNotWritable(path) == c.reason &&
                                     ErrorOf([&] { files::ReplaceFile(path, "new\n"); }) ==
                                         path + ": " + c.reason
                                 ? 0
                                 : 1;
                  }),
                  0);
        EXPECT_EQ(ReadFile(own / c.name), "old\n");
    }
    EXPECT_EQ(CountTemporaries(own), 0);
}

}  // namespace
