// Fixtures for the file cases: device nodes and FIFOs made inside a test's own directory, and
// running a piece of a test as an unprivileged user, since root ignores file permissions.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace file_cases {

// The user and group permission cases run as when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

bool Root();

// The null (1,3), zero (1,5) and full (1,7) character devices, made at path. False when this
// process may not make device nodes (not root).
bool MakeCharDevice(const std::filesystem::path& path, unsigned minor);

// Hands dir, a directory made inside the test's own scratch directory, to the unprivileged
// user, and lets them pass through the scratch directory to it.
void GiveToNobody(const std::filesystem::path& dir);

// Runs body in a child process, as the unprivileged user when the tests run as root, and
// returns the child's exit status (body's result), or -1 when it did not exit normally (125
// when it could not become that user).
int AsUnprivileged(const std::function<int()>& body);

}  // namespace file_cases
