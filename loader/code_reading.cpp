#include "loader/code_reading.h"

#include <algorithm>
#include <cstring>

#include "loader/instruction_length.h"

namespace loader {

namespace {

constexpr uint8_t kSetDirection = 0xFD;  // std
constexpr uint8_t kPopFlags = 0x9D;      // popfd
constexpr uint8_t kInterruptReturn = 0xCF;
constexpr uint8_t kInterrupt = 0xCD;  // int imm8
constexpr uint8_t kFarCall = 0x9A;
constexpr uint8_t kFarJump = 0xEA;
constexpr uint8_t kGroupFive = 0xFF;    // reg 3 and 5: call far, jmp far through memory
constexpr uint8_t kSyscall = 0x05;      // 0F 05
constexpr uint8_t kSysenter = 0x34;     // 0F 34
constexpr uint8_t kLoadAddress = 0x8D;  // lea: its displacement may be code's address
constexpr uint8_t kCall = 0xE8;
constexpr uint8_t kJump = 0xE9;
constexpr uint8_t kTwoByteEscape = 0x0F;
constexpr uint8_t kJccFirst = 0x80, kJccLast = 0x8F;  // 0F 80 to 0F 8F: jcc rel32

bool MaySetDirection(const DecodedLength& d) {
    if (d.two_byte) return d.opcode == kSyscall || d.opcode == kSysenter;
    switch (d.opcode) {
        case kSetDirection:
        case kPopFlags:
        case kInterruptReturn:
        case kInterrupt:
        case kFarCall:
        case kFarJump:
            return true;
        case kGroupFive:
            return d.modrm_reg == 3 || d.modrm_reg == 5;
        default:
            return false;
    }
}

// Where a near branch's 32-bit displacement lies in it, when it is one without a prefix.
unsigned NearDisplacementAt(const uint8_t* code, const DecodedLength& d) {
    if (!d.branches) return 0;
    if (d.length == 5 && (code[0] == kCall || code[0] == kJump)) return 1;
    if (d.length == 6 && code[0] == kTwoByteEscape && code[1] >= kJccFirst && code[1] <= kJccLast)
        return 2;
    return 0;
}

bool Contains(const std::vector<uint32_t>& sorted, uint32_t rva) {
    return std::binary_search(sorted.begin(), sorted.end(), rva);
}

// Whether any 4-byte relocation overlaps [first, first + 4).
bool Relocated(const std::vector<uint32_t>& sorted, uint32_t first) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), first > 3 ? first - 3 : 0);
    return it != sorted.end() && *it < first + 4;
}

}  // namespace

CodeReading ReadCode(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                     const std::vector<CodeSpan>& code, const std::vector<uint32_t>& relocations) {
    CodeReading reading;
    std::vector<uint32_t> starts, data_displacements;
    std::vector<NearBranch> branches;
    bool sets_direction = false;
    for (const CodeSpan& span : code) {
        if (span.rva > image_size || span.size > image_size - span.rva) return reading;
        for (uint32_t at = 0; at < span.size;) {
            const uint8_t* instruction = image + span.rva + at;
            const DecodedLength d = DecodeLength(instruction, span.size - at);
            if (d.length == 0) return reading;
            const uint32_t rva = span.rva + at;
            starts.push_back(rva);
            sets_direction |= MaySetDirection(d);
            if (d.branches)
                branches.push_back({rva, rva + d.length + static_cast<uint32_t>(d.displacement),
                                    static_cast<uint8_t>(NearDisplacementAt(instruction, d))});
            if (d.displacement32_at != 0 && !(d.opcode == kLoadAddress && !d.two_byte))
                data_displacements.push_back(rva + d.displacement32_at);
            at += d.length;
        }
    }
    std::sort(starts.begin(), starts.end());
    std::sort(data_displacements.begin(), data_displacements.end());
    std::vector<uint32_t> sorted_relocations(relocations);
    std::sort(sorted_relocations.begin(), sorted_relocations.end());
    auto inside_an_instruction = [&](uint32_t rva) {
        for (const CodeSpan& span : code)
            if (rva >= span.rva && rva - span.rva < span.size) return !Contains(starts, rva);
        return false;
    };
    for (const NearBranch& b : branches)
        if (inside_an_instruction(b.target)) return reading;
    for (uint32_t rva : relocations) {
        if (rva > image_size || image_size - rva < 4 || Contains(data_displacements, rva)) continue;
        uint32_t address;
        std::memcpy(&address, image + rva, 4);
        if (inside_an_instruction(address - preferred_base)) return reading;
    }
    reading.sure = true;
    reading.may_set_direction = sets_direction;
    for (const NearBranch& b : branches)
        if (b.displacement_at != 0 && !Relocated(sorted_relocations, b.site + b.displacement_at))
            reading.near_branches.push_back(b);
    std::stable_sort(reading.near_branches.begin(), reading.near_branches.end(),
                     [](const NearBranch& a, const NearBranch& b) { return a.target < b.target; });
    return reading;
}

}  // namespace loader
