// The tests' process runner: what the other tests take on trust from it. Each case runs /bin/sh
// with one condition and checks what the program saw or what became of it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "file_cases.h"
#include "subprocess.h"
#include "tool_support.h"

namespace {

using testing_support::RunSubprocess;
using testing_support::Subprocess;
using testing_support::SubprocessOptions;

Subprocess Shell(const std::string& script, const SubprocessOptions& options = {}) {
    return RunSubprocess({"/bin/sh", "-c", script}, options);
}

// Its stdin fed, its output and status kept apart, its conditions applied in the child only.
TEST(Subprocess, FeedsCapturesAndAppliesItsConditions) {
    tool_support::ScratchDir dir;
    SubprocessOptions fed;
    fed.stdin_text = std::string(1 << 20, 'x') + "end";  // more than a pipe holds
    const Subprocess cat = Shell("cat; echo err >&2; exit 3", fed);
    EXPECT_EQ(cat.status, 3);
    EXPECT_EQ(cat.out.size(), fed.stdin_text.size());
    EXPECT_TRUE(cat.out.ends_with("end"));
    EXPECT_EQ(cat.err, "err\n");

    SubprocessOptions conditions;
    conditions.directory = dir.path();
    conditions.umask = 027;
    conditions.limits = {{RLIMIT_FSIZE, 4096}};
    const mode_t before = ::umask(0);
    ::umask(before);
    const Subprocess seen = Shell("pwd; umask; ulimit -f", conditions);
    EXPECT_EQ(seen.out, dir.path().string() + "\n0027\n8\n");  // ulimit -f counts 512-byte blocks
    const mode_t after = ::umask(0);
    ::umask(after);
    EXPECT_EQ(after, before) << "the tests' own umask stays as it was";
}

// stdout to a file as a shell's >, >> and >&- would give it.
TEST(Subprocess, RedirectsStdoutAsAShellWould) {
    tool_support::ScratchDir dir;
    const auto file = dir / "out";
    tool_support::WriteFile(file, "old\n");
    using Open = SubprocessOptions::Open;
    SubprocessOptions options;
    options.stdout_to = file;
    struct Case {
        Open open;
        const char* after;
    };
    for (const Case& c : {Case{Open::Append, "old\nnew\n"}, Case{Open::Create, "new\n"},
                          Case{Open::Existing, "NEW\n"}}) {
        options.stdout_open = c.open;
        const Subprocess run = Shell(c.open == Open::Existing ? "echo NEW" : "echo new", options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(tool_support::ReadFile(file), c.after);
    }
    SubprocessOptions closed;
    closed.stdout_closed = true;
    EXPECT_NE(Shell("echo x", closed).status, 0) << "a write to a closed stdout fails";
}

// Past its time the program is killed with everything it started (which holds the pipes too),
// and the runner returns at once.
TEST(Subprocess, ATimeLimitKillsTheWholeGroup) {
    SubprocessOptions options;
    options.time_limit = std::chrono::milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    const Subprocess run = Shell("sleep 30 & sleep 30", options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.signal_number, SIGKILL);
    EXPECT_EQ(run.status, -1);
}

// A program that has ended and closed its output is returned at once: every other test runs
// hundreds of programs, and a pause after each (the runner once slept 100 ms there) adds up.
TEST(Subprocess, AnEndedProgramIsReturnedAtOnce) {
    constexpr int kRuns = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        ASSERT_EQ(RunSubprocess({"/bin/true"}).status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kRuns * std::chrono::milliseconds(75));
}

// As root, an unprivileged run is the unprivileged user's, from a copy of the program that user
// can reach wherever the checkout lies.
TEST(Subprocess, AnUnprivilegedRunIsNobodys) {
    if (!file_cases::Root()) GTEST_SKIP() << "only root can run a program as another user";
    SubprocessOptions options;
    options.unprivileged = true;
    EXPECT_EQ(RunSubprocess({"/usr/bin/id", "-u"}, options).out,
              std::to_string(file_cases::kNobody) + "\n");
    const auto copy = testing_support::ReachableByEveryone(RUZIRU_TOOL_PATH);
    EXPECT_EQ(copy, testing_support::ReachableByEveryone(RUZIRU_TOOL_PATH)) << "made once";
    EXPECT_EQ(RunSubprocess({copy.string(), "--version"}, options).status, 0);
}

}  // namespace
