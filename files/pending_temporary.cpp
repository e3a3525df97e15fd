#include "files/pending_temporary.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace files {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kNameSize = 4096;

// Read by the handler: only plain data, set before the file exists and cleared after it is
// gone (the signals blocked meanwhile).
volatile sig_atomic_t g_dir_fd = -1;
char g_name[kNameSize];

void RemoveAndDie(int signal) {
    if (g_dir_fd >= 0) ::unlinkat(g_dir_fd, g_name, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);  // delivered, with its default action, once this handler returns
}

void InstallHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (int signal : kSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

sigset_t CleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

}  // namespace

PendingTemporary::PendingTemporary(int dir_fd, const std::string& name) {
    InstallHandlers();
    if (name.size() >= kNameSize) return;  // no such name can be made anyway
    std::memcpy(g_name, name.c_str(), name.size() + 1);
    g_dir_fd = dir_fd;
}

PendingTemporary::~PendingTemporary() {
    g_dir_fd = -1;
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
    const sigset_t set = CleanupSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace files
