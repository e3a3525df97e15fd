// A thread of its own that ends a hosted DLL's call that would never return, whatever the call
// does to its own thread: the DLL may block or ignore every signal. A call is endless when its
// thread has spent `limit` of CPU time in user mode during it (the DLL's code and the tool's
// work for it; the kernel's cost of trapping port instructions, which makes a legitimate call
// slow, is not counted), or when `limit` of host time has passed without a port access or a
// service call (a DLL waiting in a system call of its own). The watchdog then asks the call's
// thread to end the call by a SIGALRM, which the trap takes only when the watchdog sent it; a
// call still running a second later (its thread blocks or ignores the signal) ends the process
// with the error on stderr and exit status 2.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace loader {

// Port accesses and service calls of the running call, counted by its own thread; the watchdog
// only looks whether the count moved.
inline std::atomic<uint32_t> g_call_progress{0};
inline void NoteCallProgress() {
    g_call_progress.store(g_call_progress.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
}
// Set while a service runs the host's code, which the process is never ended inside of.
inline std::atomic<bool> g_in_service{false};

class CallWatchdog {
  public:
    static constexpr unsigned kDefaultLimitMs = 20000;
    // After the limit, how long the call's thread has to take the signal before the process
    // is ended.
    static constexpr unsigned kGraceMs = 1000;

    CallWatchdog();
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    void set_limit_ms(unsigned ms);
    // What the error that ends the process names first (the DLL's file).
    void set_name(const std::string& name);

    // From the call's own thread, around each call.
    void Start();
    void Stop();

    // Whether the watchdog has asked the running call to end, and why (for the trap's handler;
    // both safe in a signal handler).
    bool expired() const { return expired_.load(std::memory_order_acquire); }
    const char* reason() const { return reason_; }

  private:
    using Clock = std::chrono::steady_clock;
    void Watch();
    void Look(Clock::time_point now);
    [[noreturn]] void EndTheProcess() const;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool running_ = false;
    unsigned limit_ms_ = kDefaultLimitMs;
    char name_[256] = {};
    pid_t thread_id_ = 0;
    pthread_t thread_{};
    uint64_t user_ms_at_start_ = 0;
    uint32_t progress_ = 0;
    Clock::time_point progress_at_{};
    Clock::time_point expired_at_{};
    std::atomic<bool> expired_{false};
    char reason_[192] = {};
    std::thread watcher_;
};

}  // namespace loader
