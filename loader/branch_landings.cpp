#include "loader/branch_landings.h"

#include <algorithm>
#include <cstring>

#include "loader/instruction_length.h"

namespace loader {

BranchLandings::BranchLandings(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                               const std::vector<CodeSpan>& code,
                               const std::vector<uint32_t>& relocations) {
    for (const CodeSpan& span : code) {
        if (span.rva > image_size || span.size > image_size - span.rva) continue;
        const uint8_t* begin = image + span.rva;
        for (size_t at = 0; at < span.size;) {
            const DecodedLength d = DecodeLength(begin + at, span.size - at);
            // Bytes that decode as nothing (data, or the code's cut end) are stepped over one
            // at a time, and the walk picks up again at the next instruction it can read.
            const size_t length = d.length != 0 ? d.length : 1;
            if (d.branches)
                rvas_.push_back(static_cast<uint32_t>(span.rva + at + length) +
                                static_cast<uint32_t>(d.displacement));
            at += length;
        }
    }
    for (uint32_t rva : relocations) {
        if (rva > image_size || image_size - rva < 4) continue;
        uint32_t address;
        std::memcpy(&address, image + rva, 4);
        rvas_.push_back(address - preferred_base);
    }
    std::sort(rvas_.begin(), rvas_.end());
    rvas_.erase(std::unique(rvas_.begin(), rvas_.end()), rvas_.end());
}

bool BranchLandings::AnyIn(uint32_t first, uint32_t end) const {
    const auto it = std::lower_bound(rvas_.begin(), rvas_.end(), first);
    return it != rvas_.end() && *it < end;
}

}  // namespace loader
