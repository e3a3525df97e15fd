#include "loader/direction_flag.h"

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

// The code as read from instruction to instruction: where each instruction begins, where its
// direct branches lead, and where the displacements of its memory operands lie (RVAs).
struct Reading {
    std::vector<uint32_t> starts, targets, data_displacements;
    bool unsure = false;
};

Reading Read(const uint8_t* image, size_t image_size, const std::vector<CodeSpan>& code) {
    Reading r;
    for (const CodeSpan& span : code) {
        if (span.rva > image_size || span.size > image_size - span.rva) {
            r.unsure = true;
            return r;
        }
        for (uint32_t at = 0; at < span.size;) {
            const DecodedLength d = DecodeLength(image + span.rva + at, span.size - at);
            if (d.length == 0 || MaySetDirection(d)) {
                r.unsure = true;
                return r;
            }
            const uint32_t rva = span.rva + at;
            r.starts.push_back(rva);
            if (d.branches)
                r.targets.push_back(rva + d.length + static_cast<uint32_t>(d.displacement));
            if (d.displacement32_at != 0 && !(d.opcode == kLoadAddress && !d.two_byte))
                r.data_displacements.push_back(rva + d.displacement32_at);
            at += d.length;
        }
    }
    return r;  // each list ascending, as the spans are
}

bool Contains(const std::vector<uint32_t>& sorted, uint32_t rva) {
    return std::binary_search(sorted.begin(), sorted.end(), rva);
}

}  // namespace

bool CodeMaySetDirection(const uint8_t* image, size_t image_size, uint32_t preferred_base,
                         const std::vector<CodeSpan>& code,
                         const std::vector<uint32_t>& relocations) {
    Reading r = Read(image, image_size, code);
    if (r.unsure) return true;
    std::sort(r.starts.begin(), r.starts.end());
    std::sort(r.data_displacements.begin(), r.data_displacements.end());
    auto inside_an_instruction = [&](uint32_t rva) {
        for (const CodeSpan& span : code)
            if (rva >= span.rva && rva - span.rva < span.size) return !Contains(r.starts, rva);
        return false;
    };
    for (uint32_t target : r.targets)
        if (inside_an_instruction(target)) return true;
    for (uint32_t rva : relocations) {
        if (rva > image_size || image_size - rva < 4 || Contains(r.data_displacements, rva))
            continue;
        uint32_t address;
        std::memcpy(&address, image + rva, 4);
        if (inside_an_instruction(address - preferred_base)) return true;
    }
    return false;
}

}  // namespace loader
