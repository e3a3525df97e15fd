// Where the code of an image may continue other than at the instruction after the one before:
// the targets of its direct jumps, conditional jumps, loops and calls, found by walking each
// code section from instruction to instruction, and every absolute address its relocations hold
// (jump tables, function pointers). A port site is rewritten only where none of them lands
// inside the bytes its jump covers, so that patching never changes where the code goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace loader {

struct CodeSpan {
    uint32_t rva = 0;  // where a code section starts in the image
    uint32_t size = 0;
};

class BranchLandings {
  public:
    BranchLandings() = default;
    // image: the image as laid out at its preferred base (before relocation); relocations:
    // the RVAs of its 32-bit absolute addresses.
    BranchLandings(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                   const std::vector<CodeSpan>& code, const std::vector<uint32_t>& relocations);

    // Whether any landing lies in [first, end) (RVAs). Allocates nothing.
    bool AnyIn(uint32_t first, uint32_t end) const;
    size_t size() const { return rvas_.size(); }

  private:
    std::vector<uint32_t> rvas_;  // sorted, each once
};

}  // namespace loader
