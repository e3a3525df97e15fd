// The tests' one way to run another program: argv as given (no shell between), stdin fed from a
// text, stdout and stderr captured, a bound of wall time after which the program's whole
// process group is killed. The files it uses live in a scratch directory of its own.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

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
    std::string stdin_text;
    // How long it may run before its group is killed; also a way to kill it at a chosen moment.
    std::filesystem::path directory = {};  // where it runs; empty: where the tests run
    std::chrono::steady_clock::duration time_limit = std::chrono::minutes(5);
};

inline Subprocess RunSubprocess(const std::vector<std::string>& argv,
                                const SubprocessOptions& options = {}) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "ruziru-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = pattern;
    const std::string in = (dir / "in").string(), out = (dir / "out").string(),
                      err = (dir / "err").string();
    std::ofstream(in, std::ios::binary) << options.stdin_text;

    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int fds[3] = {open(in.c_str(), O_RDONLY),
                            open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int target = 0; target < 3; ++target)
            if (fds[target] < 0 || dup2(fds[target], target) < 0) _exit(127);
        for (int fd : fds)
            if (fd > 2) close(fd);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);

    Subprocess run;
    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timed_out = true;
            kill(-pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Whatever the program left behind in its group goes with it.
    kill(-pid, SIGKILL);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal_number = WTERMSIG(status);
    run.max_rss_kib = usage.ru_maxrss;
    auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    run.out = read(out);
    run.err = read(err);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return run;
}

}  // namespace testing_support
