// The tests' one way to run another program: argv as given (no shell between), stdin fed from a
// text or a file, stdout and stderr captured through pipes (which no file-size limit touches),
// and a bound of wall time after which the program's whole process group is killed. The
// conditions a case needs (directory, umask, a file-size limit, the unprivileged user, stdout to
// a file) are options; everything the child needs is made before the fork, so that the child of
// a process with threads allocates nothing between fork and exec.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct Subprocess {
    int status = -1;        // the exit status; -1 when a signal ended it (a crash, or the kill)
    int signal_number = 0;  // the signal that ended it; 0 when it exited
    bool timed_out = false;
    long max_rss_kib = 0;  // the program's peak resident memory
    std::string out;
    std::string err;
};

struct SubprocessOptions {
    std::string stdin_text = {};
    std::filesystem::path directory = {};  // where it runs; empty: where the tests run
    // How long it may run before its group is killed; also a way to kill it at a chosen moment.
    std::chrono::steady_clock::duration time_limit = std::chrono::minutes(5);
    // When set, the time limit counts from the moment stdout holds this many complete lines
    // (a kill a chosen time after the program reported its n-th step, however loaded the machine
    // is); until then the default bound holds.
    std::optional<size_t> time_limit_after_lines = {};
    std::optional<std::filesystem::path> stdin_from = {};  // stdin from this file, not the text
    std::optional<std::filesystem::path> stdout_to = {};   // stdout to this file, not captured
    enum class Open {
        Existing,  // the file as it is (a device, a FIFO, a file that must not be cut)
        Create,    // made or cut to nothing, as a shell's >
        Append,    // made or added to, as a shell's >>
    } stdout_open = Open::Existing;
    bool stdout_closed = false;        // no stdout at all, as a shell's >&-
    std::optional<mode_t> umask = {};  // when not the tests' own
    // Resource limits, soft and hard alike: {RLIMIT_FSIZE, n} is a disk that fills up at n
    // bytes (SIGXFSZ then left at its default, so that the program itself must keep a write
    // past it from killing), {RLIMIT_NOFILE, n} a process out of descriptors.
    struct Limit {
        int resource;
        rlim_t value;
    };
    std::vector<Limit> limits = {};
    // As the unprivileged user when the tests run as root. The program is then run from a copy
    // in a directory everyone may enter, wherever the checkout lies.
    bool unprivileged = false;
};

Subprocess RunSubprocess(const std::vector<std::string>& argv,
                         const SubprocessOptions& options = {});

// A path to program that every user may reach: a copy in a temporary directory open to all
// (made once per program and process, removed at exit), since the checkout may lie under a
// directory only its owner may enter.
std::filesystem::path ReachableByEveryone(const std::filesystem::path& program);

}  // namespace testing_support
