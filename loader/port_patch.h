// The port sites of a hosted DLL, rewritten so that an access needs no fault. A whole port
// function (loader/port_function.h) whose entry the image's calls reach gets a `jmp rel32` to a
// thunk over its entry: the thunk runs its argument loads and makes the access as a call
// would, and where the code was read surely, its direct calls and jumps are made to lead to the
// thunk itself (one jump fewer an access). Otherwise a site the loader knows is a port instruction
// followed by `ret` (or `ret imm16`) and the padding up to the next function, five bytes or more in
// all: the jump fits over it, and its thunk keeps ECX and EDX, carries the access out on the bus
// and runs the displaced `ret`. Either way no code jumps into what the jump covers. Any other site
// stays with the trap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/branch_landings.h"
#include "loader/code_reading.h"
#include "loader/port_bus.h"
#include "loader/port_instruction.h"

namespace loader {

constexpr unsigned kJumpLength = 5;  // E9 rel32

// A site's form: the instruction, and the `ret` after it (return_bytes 0 for `ret`, else the
// immediate of `ret imm16`).
struct PortSite {
    PortInstruction instruction;
    uint16_t return_bytes = 0;
    unsigned return_length = 0;  // 1 or 3
};

// Whether the code at `code` (room bytes readable) is a port instruction and a return.
bool PortSiteAt(const uint8_t* code, size_t room, PortSite& site);

// Whether the code at `code` (room bytes of executable code from there) is a site of a form
// the loader patches: the port instruction, the return, and whole padding instructions up to
// at least kJumpLength bytes.
bool PatchableSite(const uint8_t* code, size_t room, PortSite& site);

// One code region: a section of the image mapped executable, as the loader protected it.
struct CodeRegion {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    int protection = 0;
};

// The thunks of one image on a page of their own, written while the page is read-write and run
// once it is read-execute; the page goes when the patcher does. Only the i386 build has them.
class PortPatcher {
  public:
    // image_base: where the image is mapped; landings: its branch targets, as RVAs;
    // reading: its code as read at load (loader/code_reading.h): whether the thunks must clear
    // the direction flag for the tool's code, and the near branches that can be redirected.
    PortPatcher(PortBus& bus, uintptr_t image_base, BranchLandings landings,
                CodeReading reading = {});
    ~PortPatcher();
    PortPatcher(const PortPatcher&) = delete;
    PortPatcher& operator=(const PortPatcher&) = delete;

    // What Patch did with a port instruction: nothing; rewrote its site, which runs again as
    // the jump; or rewrote the whole function's entry, so that only later calls take the
    // thunk and the access that faulted is the trap's to make, the code going on after it.
    enum class Patched { kNothing, kSite, kFunction };

    // Rewrites the port instruction at `at`, inside `region`, to reach a new thunk: its whole
    // function when it is one, else its site. kNothing, and nothing changed, when neither has
    // a patchable form, a branch lands inside the bytes the jump would cover (after its first
    // byte), or no thunk is left. Safe in a signal handler: it allocates nothing and makes only
    // system calls.
    Patched Patch(uintptr_t at, const CodeRegion& region);

    size_t patched() const { return count_; }
    // The near branches (loader/code_reading.h) redirected to whole functions' thunks, as
    // RVAs of the branches.
    size_t redirected() const { return redirected_count_; }
    uint32_t redirected_branch(size_t i) const { return redirected_[i]; }
    // Where patched site i jumps from in the image's memory: the site, or its function's entry.
    uintptr_t site(size_t i) const;

    struct PatchedSite;  // where a site is, and its form

  private:
    bool FindFunction(uintptr_t at, const CodeRegion& region, PatchedSite& site) const;
    void RedirectBranches(uintptr_t entry, const uint8_t* thunk, const CodeRegion& region);

    PortBus& bus_;
    const PatchedAccessTable access_;  // taken from the bus here, not in the signal handler
    const uintptr_t image_base_;
    const BranchLandings landings_;
    const CodeReading reading_;
    uint32_t* redirected_ = nullptr;
    size_t redirected_count_ = 0;
    PatchedSite* sites_ = nullptr;
    uint8_t* page_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
};

}  // namespace loader
