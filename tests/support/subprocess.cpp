#include "subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "file_cases.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The copies ReachableByEveryone made, removed when the process ends.
class ReachableCopies {
  public:
    ~ReachableCopies() {
        std::error_code ignored;
        for (const auto& [program, copy] : copies_)
            fs::remove_all(copy.parent_path(), ignored);
    }
    fs::path For(const fs::path& program) {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto found = copies_.find(program);
        if (found != copies_.end()) return found->second;
        std::string pattern = (fs::temp_directory_path() / "ruziru-bin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        fs::permissions(pattern, static_cast<fs::perms>(0755));
        const fs::path copy = fs::path(pattern) / program.filename();
        std::error_code linked;
        fs::create_hard_link(program, copy, linked);
        if (linked) fs::copy_file(program, copy);
        fs::permissions(copy, static_cast<fs::perms>(0755));
        return copies_[program] = copy;
    }

  private:
    std::mutex mutex_;
    std::map<fs::path, fs::path> copies_;
};

class Pipe {
  public:
    Pipe() {
        // Close-on-exec, so that a program started at the same time from another thread cannot
        // keep this one's ends open (two programs each holding the other's stdin, both waiting).
        if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// Everything the child uses, made before the fork: it only makes system calls.
struct ChildPlan {
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::string directory, stdin_from, stdout_to;
    int stdout_flags = O_WRONLY;
    const SubprocessOptions* options = nullptr;
    bool drop_to_unprivileged = false;
};

[[noreturn]] void RunChild(const ChildPlan& plan, const Pipe& in, const Pipe& out,
                           const Pipe& err) {
    const SubprocessOptions& options = *plan.options;
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the tests ignore
    const int stdin_fd =
        options.stdin_from ? ::open(plan.stdin_from.c_str(), O_RDONLY) : in.read_end();
    const int stdout_fd = options.stdout_to
                              ? ::open(plan.stdout_to.c_str(), plan.stdout_flags, 0666)
                              : out.write_end();
    if (stdin_fd < 0 || stdout_fd < 0 || ::dup2(stdin_fd, 0) < 0 || ::dup2(stdout_fd, 1) < 0 ||
        ::dup2(err.write_end(), 2) < 0)
        ::_exit(126);
    if (options.stdout_closed) ::close(1);
    if (!plan.directory.empty() && ::chdir(plan.directory.c_str()) != 0) ::_exit(126);
    if (options.umask) ::umask(*options.umask);
    if (plan.drop_to_unprivileged &&
        (::setgroups(0, nullptr) != 0 || ::setgid(file_cases::kNoGroup) != 0 ||
         ::setuid(file_cases::kNobody) != 0))
        ::_exit(125);
    for (const SubprocessOptions::Limit& limit : options.limits) {
        if (limit.resource == RLIMIT_FSIZE) ::signal(SIGXFSZ, SIG_DFL);
        const rlimit both{limit.value, limit.value};
        if (::setrlimit(limit.resource, &both) != 0) ::_exit(126);
    }
    ::execvp(plan.argv[0], plan.argv.data());
    ::_exit(127);
}

// Feeds stdin and drains stdout and stderr until both end, the program has ended and its group
// is gone, or the time is up (then the group is killed and the draining goes on to the end).
void Exchange(pid_t pid, const SubprocessOptions& options, Pipe& in, Pipe& out, Pipe& err,
              Subprocess& run, int& status, rusage& usage) {
    auto deadline =
        std::chrono::steady_clock::now() +
        (options.time_limit_after_lines ? SubprocessOptions{}.time_limit : options.time_limit);
    bool limit_started = !options.time_limit_after_lines;
    size_t fed = 0;
    bool reaped = false;
    if (options.stdin_text.empty()) in.CloseWrite();
    ::fcntl(in.write_end(), F_SETFL, O_NONBLOCK);
    while (out.read_end() >= 0 || err.read_end() >= 0 || !reaped) {
        if (!reaped && ::wait4(pid, &status, WNOHANG, &usage) == pid) {
            reaped = true;
            ::kill(-pid, SIGKILL);  // whatever the program left behind in its group goes with it
            in.CloseWrite();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!limit_started &&
            static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')) >=
                *options.time_limit_after_lines) {
            limit_started = true;
            deadline = now + options.time_limit;
        }
        if (!run.timed_out && now >= deadline) {
            run.timed_out = true;
            ::kill(-pid, SIGKILL);
            in.CloseWrite();
        }
        // A process that left the group may hold the pipes: what it writes is not waited for.
        if (run.timed_out && now >= deadline + std::chrono::seconds(10)) {
            out.CloseRead();
            err.CloseRead();
        }
        // Reaped with both pipes at their end: nothing is left to wait for.
        if (reaped && out.read_end() < 0 && err.read_end() < 0) break;
        pollfd fds[3] = {
            {out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}, {in.write_end(), POLLOUT, 0}};
        // Woken by output or by the end of the pipes; the program's exit and the deadline
        // are looked at every 200 us, so that a test may kill it at a chosen moment.
        const auto left = deadline - std::chrono::steady_clock::now();
        const long wait_ns =
            run.timed_out || reaped
                ? 100'000'000
                : std::clamp<long>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), 0,
                      200'000);
        const timespec timeout{0, wait_ns};
        if (::ppoll(fds, 3, &timeout, nullptr) < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category());
        Pipe* sources[2] = {&out, &err};
        std::string* texts[2] = {&run.out, &run.err};
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0)
                texts[i]->append(chunk, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                sources[i]->CloseRead();
        }
        if (fds[2].revents & POLLOUT) {
            const ssize_t n = ::write(in.write_end(), options.stdin_text.data() + fed,
                                      options.stdin_text.size() - fed);
            if (n > 0) fed += static_cast<size_t>(n);
            if (fed == options.stdin_text.size() || (n < 0 && errno != EAGAIN && errno != EINTR))
                in.CloseWrite();
        } else if (fds[2].revents & (POLLERR | POLLHUP)) {
            in.CloseWrite();  // it stopped reading its stdin early: no failure here
        }
    }
}

}  // namespace

fs::path ReachableByEveryone(const fs::path& program) {
    static ReachableCopies copies;
    return copies.For(program);
}

Subprocess RunSubprocess(const std::vector<std::string>& argv, const SubprocessOptions& options) {
    if (argv.empty()) throw std::invalid_argument("RunSubprocess: no program");
    // A program that stops reading early must not end the tests with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    ChildPlan plan;
    plan.options = &options;
    plan.drop_to_unprivileged = options.unprivileged && file_cases::Root();
    plan.words = argv;
    if (plan.drop_to_unprivileged && plan.words[0].find('/') != std::string::npos)
        plan.words[0] = ReachableByEveryone(plan.words[0]).string();
    for (std::string& word : plan.words)
        plan.argv.push_back(word.data());
    plan.argv.push_back(nullptr);
    plan.directory = options.directory.string();
    if (options.stdin_from) plan.stdin_from = options.stdin_from->string();
    if (options.stdout_to) plan.stdout_to = options.stdout_to->string();
    using Open = SubprocessOptions::Open;
    if (options.stdout_open == Open::Create) plan.stdout_flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (options.stdout_open == Open::Append) plan.stdout_flags = O_WRONLY | O_CREAT | O_APPEND;

    Pipe in, out, err;
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) RunChild(plan, in, out, err);
    ::setpgid(pid, pid);
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();

    Subprocess run;
    int status = 0;
    rusage usage{};
    Exchange(pid, options, in, out, err, run, status, usage);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal_number = WTERMSIG(status);
    run.max_rss_kib = usage.ru_maxrss;
    return run;
}

}  // namespace testing_support
