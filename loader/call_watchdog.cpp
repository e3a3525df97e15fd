#include "loader/call_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <stdio.h>

namespace loader {

namespace {

constexpr int kExitError = 2;

uint64_t Milliseconds(const timeval& t) {
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_usec) / 1000;
}

// The calling thread's own user time.
uint64_t OwnUserMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return Milliseconds(usage.ru_utime);
}

// What the call's thread is doing, from its stat line: its user time and whether it is running
// (or waiting for a processor: "R") rather than sleeping in a system call.
struct ThreadState {
    uint64_t user_ms = 0;
    bool running = false;
};

ThreadState StateOf(pid_t thread_id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread_id));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char line[512];
    const ssize_t length = read(fd, line, sizeof line - 1);
    close(fd);
    if (length <= 0) return {};
    line[length] = '\0';
    // The name in parentheses may hold spaces: the fields are counted from the last ')'.
    const char* at = std::strrchr(line, ')');
    if (at == nullptr) return {};
    char state = '?';
    unsigned long long ticks = 0;
    if (std::sscanf(at + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu", &state, &ticks) !=
        2)
        return {};
    const long per_second = sysconf(_SC_CLK_TCK);
    const uint64_t user_ms =
        per_second > 0 ? ticks * 1000 / static_cast<unsigned long long>(per_second) : 0;
    return {user_ms, state == 'R'};
}

}  // namespace

CallWatchdog::CallWatchdog() : watcher_([this] { Watch(); }) {}

CallWatchdog::~CallWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    watcher_.join();
}

void CallWatchdog::set_limit_ms(unsigned ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ms_ = ms;
}

void CallWatchdog::set_name(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One line on a terminal: control bytes of a file name are shown as '?'.
    size_t i = 0;
    for (; i < name.size() && i + 1 < sizeof name_; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name_[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    name_[i] = '\0';
}

void CallWatchdog::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    thread_id_ = static_cast<pid_t>(syscall(SYS_gettid));
    thread_ = pthread_self();
    user_ms_at_start_ = OwnUserMs();
    progress_ = g_call_progress.load(std::memory_order_relaxed);
    progress_at_ = Clock::now();
    expired_.store(false, std::memory_order_release);
}

void CallWatchdog::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    expired_.store(false, std::memory_order_release);
}

// The watchdog looks in at a steady pace, running call or not, so that a call costs its thread
// no wake-up of the watchdog's: often enough to end a call soon after its limit, and once it is
// past, every 10 ms, sending the signal again until the call's thread is back in the image to
// take it.
void CallWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        const unsigned tick_ms = expired() ? 10 : std::clamp(limit_ms_ / 8, 5u, 100u);
        wake_.wait_for(lock, std::chrono::milliseconds(tick_ms));
        if (!stop_ && running_) Look(Clock::now());
    }
}

void CallWatchdog::Look(Clock::time_point now) {
    const uint32_t progress = g_call_progress.load(std::memory_order_relaxed);
    if (progress != progress_) {
        progress_ = progress;
        progress_at_ = now;
    }
    if (!expired()) {
        const ThreadState thread = StateOf(thread_id_);
        const uint64_t worked_ms =
            thread.user_ms > user_ms_at_start_ ? thread.user_ms - user_ms_at_start_ : 0;
        const auto idle_ms = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - progress_at_).count());
        // A thread that is running is in a loop and is judged by its own work, which a loaded
        // machine slows but cannot fake; the time without progress ends it only at four times
        // the limit (a loop of system calls, whose time is the kernel's). A thread that sleeps
        // waits for something that will not come: the limit in host time ends it.
        const uint64_t idle_limit_ms = thread.running ? 4ull * limit_ms_ : limit_ms_;
        if (worked_ms < limit_ms_ && idle_ms < idle_limit_ms) return;
        if (worked_ms >= limit_ms_)
            std::snprintf(reason_, sizeof reason_,
                          "RUZIRU2 did not return within %u ms of its own work (a loop without "
                          "end?)",
                          limit_ms_);
        else if (thread.running)
            std::snprintf(reason_, sizeof reason_,
                          "RUZIRU2 did not return: it ran for %llu ms without a port access or a "
                          "service call (a loop without end?)",
                          static_cast<unsigned long long>(idle_ms));
        else
            std::snprintf(reason_, sizeof reason_,
                          "RUZIRU2 did not return within %u ms, in which it made no port access "
                          "and called no service (waiting for nothing?)",
                          limit_ms_);
        expired_at_ = now;
        expired_.store(true, std::memory_order_release);
    } else if (now - expired_at_ >= std::chrono::milliseconds(kGraceMs) &&
               !g_in_service.load(std::memory_order_relaxed)) {
        EndTheProcess();
    }
    pthread_kill(thread_, SIGALRM);
}

void CallWatchdog::EndTheProcess() const {
    // What the commands before this one printed is theirs; the call's thread is in the image
    // (never inside a service), so stdout is free unless it is caught mid-write.
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    char message[640];
    const int length =
        std::snprintf(message, sizeof message,
                      "error: %s: %s, and its thread does not take the signal that ends the "
                      "call\n",
                      name_, reason_);
    if (length > 0) {
        const auto size = std::min(static_cast<size_t>(length), sizeof message - 1);
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, size);
    }
    _exit(kExitError);
}

}  // namespace loader
