// The library as its kernel-mode DLL, loaded into this process and run on the virtual board, as
// the graphics engine would load it for the display driver: the image mapped section by
// section and moved to where it landed, its two engine imports bound to the board's services,
// RUZIRU2 found by name, and its port instructions trapped and carried out on the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/call_stack.h"
#include "loader/port_bus.h"
#include "loader/port_trap.h"

struct TimingContext;
struct TuningItem;
struct MemoryTimingEntry;

namespace loader {

class HostedLibrary {
  public:
    // Only the 32-bit x86 build can run the image's code.
    static const bool kSupported;

    // How the image's port instructions reach the bus: each site patched on its first access to
    // jump to a thunk when its form allows, or every access by the trap.
    enum class PortSites { kPatched, kTrapped };
    // kTrapped when the environment's RUZIRU_PORT_TRAP_ONLY is set and not "0", else kPatched.
    static PortSites DefaultPortSites();

    // Loads the DLL at path. Throws std::runtime_error naming the file and the reason when it
    // is not such an image (truncated, for another machine, imports the loader does not
    // provide, no RUZIRU2) or when this build cannot host it; nothing of it has run then.
    // The image's port accesses go to `bus`, or to the attached board when it is null. RUZIRU2
    // runs on a stack of stack_bytes (a multiple of 4 KiB, CallStack's bounds).
    static std::unique_ptr<HostedLibrary> Load(const std::string& path,
                                               PortSites sites = DefaultPortSites(),
                                               PortBus* bus = nullptr,
                                               size_t stack_bytes = CallStack::kDefaultBytes);
    ~HostedLibrary();
    HostedLibrary(const HostedLibrary&) = delete;
    HostedLibrary& operator=(const HostedLibrary&) = delete;

    // The largest context the tool allocates for a DLL: what a display driver would.
    static constexpr uint32_t kMaxContextSize = 64 * 1024;

    // RUZIRU2 of the image, on the DLL's own stack. A fault in it that is not a port access
    // throws std::runtime_error naming the offset in the image (and saying so when it ran out
    // of stack, or wrote above its top); so does a return that broke the calling convention
    // (the stack pointer, a callee-saved or segment register, the direction flag), a service
    // called with memory the DLL may not hand it, and a context size above kMaxContextSize.
    int32_t Call(TimingContext* context, uint32_t function, uint32_t argument, void* buffer);

    // The limit of a call that would never return (loader/call_watchdog.h): after that much of
    // its own work, or of host time without a port access or a service call, it is ended with
    // an error. 20 s, or the environment's RUZIRU_CALL_LIMIT_MS (1 to 3600000), unless set.
    void set_call_limit_ms(unsigned ms) { trap_->set_limit_ms(ms); }
    static unsigned DefaultCallLimitMs();

    // The library loaded now, or nullptr.
    static const HostedLibrary* loaded() { return loaded_; }
    // Whether [address, address + size) lies inside the mapped image.
    bool Contains(const void* address, size_t size) const;
    // Whether the DLL may hand a service [address, address + size) to write: inside one of its
    // writable sections or on its stack; to read: inside its image or on its stack.
    bool MayWrite(const void* address, size_t size) const;
    bool MayRead(const void* address, size_t size) const;

    // The deepest stack a call used since the last time this was asked (bytes from the stack's
    // top), or 0 when no call ran since.
    size_t TakeDeepestStackUse();
    size_t stack_bytes() const;
    uintptr_t base() const { return base_; }
    uint32_t preferred_base() const { return preferred_base_; }
    size_t size() const { return size_; }

    // Which of the built-in tables a pointer into the image names: the DLL's copy of the first
    // or second tuning table (1, 2), of memory timing group 1 to 3; 0 for anything else.
    int MirroredTuningTable(const TuningItem* items) const;
    int MirroredMemoryTimingGroup(const MemoryTimingEntry* rows) const;

    // Port instructions that faulted since the load (a patched site once, on its first access),
    // and the offsets in the image of the sites patched so far.
    uint64_t trapped_accesses() const;
    std::vector<uint32_t> patched_sites() const;
    // The offsets of the calls and jumps made to reach a patched whole function's thunk
    // directly (their displacements changed).
    std::vector<uint32_t> redirected_branches() const;
    // Whether the image's code could set the direction flag (loader/code_reading.h), so that
    // its port thunks clear it; known when its sites are patched.
    bool may_set_direction() const { return may_set_direction_; }

  private:
    HostedLibrary() = default;

    std::string path_;
    uintptr_t base_ = 0;
    size_t size_ = 0;
    uint32_t preferred_base_ = 0;
    uintptr_t entry_ = 0;
    struct Range {
        uintptr_t begin, end;
    };
    std::vector<Range> writable_;
    std::unique_ptr<CallStack> stack_;
    size_t deepest_stack_ = 0;
    bool may_set_direction_ = true;
    std::unique_ptr<PortTrap> trap_;
    static inline const HostedLibrary* loaded_ = nullptr;
};

}  // namespace loader
