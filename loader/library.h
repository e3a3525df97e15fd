// The library the tool and the tests call: RUZIRU2, served either by the library built into this
// program or by the kernel-mode DLL hosted on the virtual board. Both take the same calls on the
// same records and reach the board attached to the process; only the DLL has to be loaded first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct TimingContext;

namespace loader {

class HostedLibrary;

class Library {
  public:
    virtual ~Library() = default;

    // RUZIRU2. The hosted DLL throws std::runtime_error for a fault inside its image that is not
    // a port access.
    virtual int32_t Call(TimingContext* context, uint32_t function, uint32_t argument,
                         void* buffer) = 0;
    // The hosted image behind the calls, or nullptr for the built-in library.
    virtual const HostedLibrary* hosted() const { return nullptr; }
    // The hosted DLL's deepest stack use since the last time this was asked (0: no call since);
    // nothing for the built-in library, which runs on the caller's stack.
    virtual std::optional<size_t> TakeDeepestStackUse() { return std::nullopt; }
};

// The DLL at dll_path, loaded as HostedLibrary::Load loads it (and throwing as it throws) with a
// stack of stack_bytes for its calls (0: the default), or the built-in library when no path is
// given.
std::unique_ptr<Library> OpenLibrary(const std::optional<std::string>& dll_path,
                                     size_t stack_bytes = 0);

}  // namespace loader
