// Runs a program in a process group of its own, with an empty pipe for its stdin, collecting
// what it writes on stdout and stderr, and kills the whole group when it has not ended after a
// bound of wall time.
#pragma once

#include <string>
#include <vector>

namespace ruziru_qemu {

struct BoundedRun {
    int status = -1;  // the exit status; -1 when a signal ended it
    bool timed_out = false;
    std::string output;
    std::string errors;
};

BoundedRun RunBounded(const std::vector<std::string>& command, int seconds);

}  // namespace ruziru_qemu
