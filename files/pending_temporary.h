// The temporary file a replacement is writing, removed if SIGINT, SIGTERM or SIGHUP ends the
// process before it is renamed: an interrupted save leaves the old file and nothing beside it.
// (SIGKILL cannot be caught: the store removes what it leaves, under its exclusive lock.)
#pragma once

#include <signal.h>

#include <string>

namespace files {

// While one lives, its file (a name in the directory of dir_fd) is removed by those signals.
// One at a time per process. The handlers are installed on first use, for each signal that
// was at its default action then (an ignored SIGHUP stays ignored).
class PendingTemporary {
  public:
    PendingTemporary(int dir_fd, const std::string& name);
    ~PendingTemporary();  // forgets it; it has been renamed or removed
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
};

// Blocks SIGINT, SIGTERM and SIGHUP while it lives, so that a file is created and registered,
// or renamed and forgotten, as one step.
class CleanupSignalsBlocked {
  public:
    CleanupSignalsBlocked();
    ~CleanupSignalsBlocked();
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

  private:
    sigset_t old_;
};

}  // namespace files
