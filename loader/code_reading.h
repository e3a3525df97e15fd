// A hosted DLL's code read from instruction to instruction, as a disassembler's linear sweep
// does, and what the loader may do with it. The reading is sure when every byte is an
// instruction and every place the code's direct branches and code addresses lead to (any
// relocated address but a memory operand's displacement) begins one: then no code runs but what
// it read.
//
// The direction flag: the guard calls RUZIRU2 with it clear, the services and the trap's handler
// give it back clear, and the image's own code sets it only with std, popfd or iretd, or through
// the kernel or another code segment (int, sysenter, syscall, a far jump or call). Code read
// surely that holds none of them, and that cannot write itself, runs with the flag clear
// throughout: the port thunks then need not clear it for the tool's code.
//
// Its near calls and jumps: a call or jump to a whole port function, read surely, can be made to
// reach the function's thunk itself rather than the jump over its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loader/branch_landings.h"

namespace loader {

// A call or jmp with a 32-bit displacement and no prefix, and where it leads (RVAs).
struct NearBranch {
    uint32_t site = 0;
    uint32_t target = 0;
    uint8_t displacement_at = 0;  // bytes from the site to the displacement: 1, or 2 for jcc
};

struct CodeReading {
    bool sure = false;
    bool may_set_direction = true;
    // When sure: every near branch whose displacement holds no relocation, by target and then
    // by site.
    std::vector<NearBranch> near_branches;
};

// image: the image as laid out at its preferred base; code: its executable sections, none of
// them writable; relocations: the RVAs of its 32-bit absolute addresses.
CodeReading ReadCode(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                     const std::vector<CodeSpan>& code, const std::vector<uint32_t>& relocations);

}  // namespace loader
