/*
 * Starts a program with fork and exec, gathers its stdout and stderr through two pipes with poll,
 * and reaps it. Both pipes are drained in one loop, so the program cannot block on a full one
 * while the other is being read. The loop ends when both are closed or the deadline passes.
 */
#include "bounded_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace ruziru_qemu {

namespace {

// An interrupted read leaves the stream open for another round; end of file or any other error
// closes it.
void ReadInto(int fd, std::string& out, bool& open) {
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got > 0) {
        out.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        open = false;
    }
}

}  // namespace

BoundedRun RunBounded(const std::vector<std::string>& command, int seconds) {
    // The program's stdin is a pipe with nothing behind it: it reads end of file, never a
    // terminal.
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    // execvp wants pointers to writable characters, and argv points into these copies, so words
    // must stay unchanged until the exec.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        dup2(in_pipe[0], 0);
        close(in_pipe[0]);
        close(in_pipe[1]);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execvp(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(pid, pid);
    close(in_pipe[0]);
    close(in_pipe[1]);
    // While the parent held a write end, its reads would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);

    BoundedRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timed_out = true;
            kill(-pid, SIGKILL);
            break;
        }
        // poll ignores a negative descriptor, so a closed stream is not reported again.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) ReadInto(out_pipe[0], run.output, out_open);
        if (fds[1].revents != 0) ReadInto(err_pipe[0], run.errors, err_open);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Whatever the program left behind in its group goes with it.
    kill(-pid, SIGKILL);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace ruziru_qemu
