// Whether a hosted DLL's code can set the direction flag. The guard calls RUZIRU2 with it clear,
// the services and the trap's handler give it back clear, and the image's own code sets it only
// with std, popfd or iretd, or through the kernel or another code segment (int, sysenter,
// syscall, a far jump or call). Code that holds none of them, read from instruction to
// instruction, where every place its branches and its code addresses lead to begins an
// instruction of that reading, and that cannot write itself, runs with the flag clear
// throughout: the port thunks then need not clear it for the tool's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loader/branch_landings.h"

namespace loader {

// image: the image as laid out at its preferred base; code: its executable sections, none of
// them writable; relocations: the RVAs of its 32-bit absolute addresses. True when an
// instruction of the code may set the flag, when some of its bytes read as no instruction, or
// when a direct branch, or an address that may be code's (any relocated address but a memory
// operand's displacement in the code), leads inside an instruction.
bool CodeMaySetDirection(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                         const std::vector<CodeSpan>& code,
                         const std::vector<uint32_t>& relocations);

}  // namespace loader
