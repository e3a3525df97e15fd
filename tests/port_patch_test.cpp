// Which port sites the loader rewrites to a jump: the forms it knows, byte for byte, and the
// near misses that stay with the trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loader/branch_landings.h"
#include "loader/code_reading.h"
#include "loader/instruction_length.h"
#include "loader/port_function.h"
#include "loader/port_patch.h"

namespace {

struct SiteCase {
    const char* name;
    std::vector<uint8_t> code;
    bool patchable;
    unsigned bits = 0;
    bool input = false;
    unsigned return_length = 0;
    uint16_t return_bytes = 0;
};

TEST(PortPatch, TheSitesTheLoaderKnows) {
    const SiteCase cases[] = {
        // The DLL's own five: in al,dx / out dx,al / out dx,ax / in eax,dx / out dx,eax.
        {"in al,dx; ret; lea", {0xEC, 0xC3, 0x8D, 0xB4, 0x26, 0, 0, 0, 0}, true, 8, true, 1},
        {"out dx,al; ret; lea", {0xEE, 0xC3, 0x8D, 0x74, 0x26, 0x00}, true, 8, false, 1},
        {"out dx,ax; ret; lea", {0x66, 0xEF, 0xC3, 0x8D, 0x76, 0x00}, true, 16, false, 1},
        {"in eax,dx; ret; lea", {0xED, 0xC3, 0x8D, 0xB4, 0x26, 0, 0, 0, 0}, true, 32, true, 1},
        {"out dx,eax; ret; nops", {0xEF, 0xC3, 0x90, 0x90, 0x90}, true, 32, false, 1},
        {"in al,imm8; ret 8", {0xE4, 0x80, 0xC2, 0x08, 0x00}, true, 8, true, 3, 8},
        {"out imm8,ax; ret; int3s", {0x66, 0xE7, 0x80, 0xC3, 0xCC}, true, 16, false, 1},
        {"in ax,dx; ret; long nop",
         {0x66, 0xED, 0xC3, 0x0F, 0x1F, 0x44, 0x00, 0x00},
         true,
         16,
         true,
         1},
        // Too short, or code after the return, or no return: the trap.
        {"padding cut by the code's end", {0xEC, 0xC3, 0x90, 0x90}, false},
        {"a function after the return", {0xEC, 0xC3, 0x55, 0x89, 0xE5}, false},
        {"a lea that is no padding", {0xEC, 0xC3, 0x8D, 0x76, 0x01}, false},
        {"no return", {0xEC, 0x5D, 0xC3, 0x90, 0x90}, false},
        {"a jump after", {0xEC, 0xEB, 0xFE, 0x90, 0x90}, false},
        {"not a port instruction", {0x90, 0xC3, 0x90, 0x90, 0x90}, false},
        {"ret imm16 cut", {0xEC, 0xC2, 0x08}, false},
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        loader::PortSite site;
        ASSERT_EQ(loader::PatchableSite(c.code.data(), c.code.size(), site), c.patchable);
        if (!c.patchable) continue;
        EXPECT_EQ(site.instruction.bits, c.bits);
        EXPECT_EQ(site.instruction.input, c.input);
        EXPECT_EQ(site.return_length, c.return_length);
        EXPECT_EQ(site.return_bytes, c.return_bytes);
    }
}

struct FunctionCase {
    const char* name;
    std::vector<uint8_t> code;
    bool whole;
    unsigned loads_length = 0;
    unsigned bits = 0;
    bool input = false;
    uint16_t return_bytes = 0;
};

TEST(PortPatch, TheWholeFunctionsTheLoaderKnows) {
    const FunctionCase cases[] = {
        // The DLL's own five.
        {"PortRead8", {0x8B, 0x54, 0x24, 0x04, 0xEC, 0xC3}, true, 4, 8, true},
        {"PortWrite8", {0x8B, 0x54, 0x24, 0x04, 0x8A, 0x44, 0x24, 0x08, 0xEE, 0xC3}, true, 8, 8},
        {"PortWrite16",
         {0x8B, 0x54, 0x24, 0x04, 0x8B, 0x44, 0x24, 0x08, 0x66, 0xEF, 0xC3},
         true,
         8,
         16},
        {"PortRead32", {0x8B, 0x54, 0x24, 0x04, 0xED, 0xC3}, true, 4, 32, true},
        {"PortWrite32", {0x8B, 0x54, 0x24, 0x04, 0x8B, 0x44, 0x24, 0x08, 0xEF, 0xC3}, true, 8, 32},
        // Other loads a compiler makes, stdcall's return, an immediate port.
        {"movzx edx,word; in ax,dx; ret 4",
         {0x0F, 0xB7, 0x54, 0x24, 0x04, 0x66, 0xED, 0xC2, 0x04, 0x00},
         true,
         5,
         16,
         true,
         4},
        {"value first, movzx eax,byte; out dx,al",
         {0x0F, 0xB6, 0x44, 0x24, 0x08, 0x8B, 0x54, 0x24, 0x04, 0xEE, 0xC3},
         true,
         9,
         8},
        {"mov ax,[esp+8]; out 0x80,ax",
         {0x66, 0x8B, 0x44, 0x24, 0x08, 0x66, 0xE7, 0x80, 0xC3},
         true,
         5,
         16},
        // Not a whole function: the site alone, or the trap.
        {"no load", {0xEC, 0xC3, 0x90, 0x90, 0x90}, false},
        {"a load into ECX", {0x8B, 0x4C, 0x24, 0x04, 0xEC, 0xC3}, false},
        {"a load from the frame, not the stack", {0x8B, 0x55, 0x08, 0xEC, 0xC3}, false},
        {"a load with an index", {0x8B, 0x54, 0x84, 0x04, 0xEC, 0xC3}, false},
        {"three loads",
         {0x8B, 0x54, 0x24, 0x04, 0x8B, 0x44, 0x24, 0x08, 0x8B, 0x44, 0x24, 0x08, 0xEE, 0xC3},
         false},
        {"a store, not a load", {0x89, 0x54, 0x24, 0x04, 0xEC, 0xC3}, false},
        {"code between the load and the port", {0x8B, 0x54, 0x24, 0x04, 0x90, 0xEC, 0xC3}, false},
        {"no return after the port", {0x8B, 0x54, 0x24, 0x04, 0xEC, 0x5D, 0xC3}, false},
        {"cut by the code's end", {0x8B, 0x54, 0x24, 0x04, 0xEC}, false},
        {"a load cut by the code's end", {0x8B, 0x54, 0x24}, false},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        loader::PortFunction function;
        ASSERT_EQ(loader::PatchablePortFunction(c.code.data(), c.code.size(), function), c.whole);
        if (!c.whole) continue;
        EXPECT_EQ(function.loads_length, c.loads_length);
        EXPECT_EQ(function.site.instruction.bits, c.bits);
        EXPECT_EQ(function.site.instruction.input, c.input);
        EXPECT_EQ(function.site.return_length, c.return_bytes != 0 ? 3u : 1u);
        EXPECT_EQ(function.site.return_bytes, c.return_bytes);
    }
}

// Instruction lengths as the Pentium reads them, and the targets of the relative branches.
TEST(PortPatch, InstructionLengths) {
    struct Length {
        const char* name;
        std::vector<uint8_t> code;
        unsigned length;
        bool branches = false;
        int32_t displacement = 0;
    };
    const Length cases[] = {
        {"nop", {0x90}, 1},
        {"mov ebp,esp", {0x89, 0xE5}, 2},
        {"mov eax,[ebp+8]", {0x8B, 0x45, 0x08}, 3},
        {"mov eax,[esp+4]", {0x8B, 0x44, 0x24, 0x04}, 4},
        {"mov eax,[esp+256]", {0x8B, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}, 7},
        {"mov eax,[disp32]", {0x8B, 0x05, 0x44, 0x33, 0x22, 0x11}, 6},
        {"mov eax,[disp32+eax*1] (SIB, no base)", {0x8B, 0x04, 0x05, 0x44, 0x33, 0x22, 0x11}, 7},
        {"mov dword [ebp-8],1", {0xC7, 0x45, 0xF8, 0x01, 0x00, 0x00, 0x00}, 7},
        {"mov word [ebp-8],1", {0x66, 0xC7, 0x45, 0xF8, 0x01, 0x00}, 6},
        {"mov eax,[bp+2] (16-bit address)", {0x67, 0x8B, 0x46, 0x02}, 4},
        {"sub esp,256", {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},
        {"sub esp,16", {0x83, 0xEC, 0x10}, 3},
        {"test dl,1", {0xF6, 0xC2, 0x01}, 3},
        {"neg al", {0xF6, 0xD8}, 2},
        {"test ecx,0x400", {0xF7, 0xC1, 0x00, 0x04, 0x00, 0x00}, 6},
        {"mul ecx", {0xF7, 0xE1}, 2},
        {"mov eax,[moffs]", {0xA1, 0x44, 0x33, 0x22, 0x11}, 5},
        {"in ax,dx", {0x66, 0xED}, 2},
        {"in al,0x80", {0xE4, 0x80}, 2},
        {"ret 8", {0xC2, 0x08, 0x00}, 3},
        {"enter 16,0", {0xC8, 0x10, 0x00, 0x00}, 4},
        {"movzx eax,byte [ebp+8]", {0x0F, 0xB6, 0x45, 0x08}, 4},
        {"nop [eax+eax+0]", {0x0F, 0x1F, 0x44, 0x00, 0x00}, 5},
        {"cs nop word [eax+eax+0]", {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, 10},
        {"cpuid", {0x0F, 0xA2}, 2},
        {"bswap eax", {0x0F, 0xC8}, 2},
        {"bt eax,3", {0x0F, 0xBA, 0xE0, 0x03}, 4},
        {"fld qword [ebp-8]", {0xDD, 0x45, 0xF8}, 3},
        {"lea esi,[esi+eiz+0]", {0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}, 7},
        {"call +0", {0xE8, 0x00, 0x00, 0x00, 0x00}, 5, true, 0},
        {"jmp $", {0xEB, 0xFE}, 2, true, -2},
        {"jz +5", {0x74, 0x05}, 2, true, 5},
        {"jz near +16", {0x0F, 0x84, 0x10, 0x00, 0x00, 0x00}, 6, true, 16},
        {"loop -4", {0xE2, 0xFC}, 2, true, -4},
        {"a call cut by the code's end", {0xE8, 0x00, 0x00}, 0},
        {"no instruction", {0x0F, 0xFF}, 0},
    };
    for (const Length& c : cases) {
        SCOPED_TRACE(c.name);
        const loader::DecodedLength d = loader::DecodeLength(c.code.data(), c.code.size());
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.branches, c.branches);
        if (c.branches) {
            EXPECT_EQ(d.displacement, c.displacement);
        }
    }
}

// The landings of a small image: a jump over a port read lands on its `ret`, inside the bytes
// a patch of the `in` would cover; an address in the data (a jump table's entry) lands where
// it points; the site's own first byte is no landing inside it.
TEST(PortPatch, BranchLandingsInsideASite) {
    constexpr uint32_t kBase = 0x10000000;
    std::vector<uint8_t> image(0x40, 0x90);
    const uint8_t code[] = {0x85, 0xD2, 0x74, 0x01, 0xEC, 0xC3, 0x90, 0x90, 0x90,  // skippable in
                            0xEC, 0xC3, 0x90, 0x90, 0x90,                          // a plain one
                            0xE8, 0xF6, 0xFF, 0xFF, 0xFF};  // call the plain one (at 9)
    std::copy(std::begin(code), std::end(code), image.begin());
    const uint32_t table_entry = kBase + 0x0C;  // inside the plain site, from the data
    std::memcpy(image.data() + 0x30, &table_entry, 4);
    const std::vector<loader::CodeSpan> spans = {{0, sizeof code}};

    const loader::BranchLandings none(image.data(), image.size(), kBase, spans, {});
    EXPECT_TRUE(none.AnyIn(4 + 1, 4 + loader::kJumpLength)) << "the jz lands on the ret";
    EXPECT_FALSE(none.AnyIn(9 + 1, 9 + loader::kJumpLength)) << "the call lands on the site";
    EXPECT_TRUE(none.AnyIn(9, 10)) << "the call's target";

    const loader::BranchLandings with_table(image.data(), image.size(), kBase, spans, {0x30});
    EXPECT_TRUE(with_table.AnyIn(9 + 1, 9 + loader::kJumpLength)) << "the table's entry";
}

// How the code reads: code at 0x1000 of an image based at 0x10000000, with relocations at the
// offsets given (of absolute addresses into the code). A reading is sure, or the direction flag
// may be set, or both; a sure one lists its near branches that may be redirected.
TEST(PortPatch, HowTheCodeReads) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        bool sure;
        bool may_set;
        std::vector<uint32_t> relocations = {};
    };
    constexpr uint32_t kBase = 0x10000000, kCode = 0x1000;
    auto address = [](uint8_t offset) {
        const uint32_t a = kBase + kCode + offset;
        return std::vector<uint8_t>{static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                                    static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24)};
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto read = [&](const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& at) {
        std::vector<uint8_t> image(kCode + bytes.size() + 16, 0);
        std::copy(bytes.begin(), bytes.end(), image.begin() + kCode);
        std::vector<uint32_t> relocations;
        for (uint32_t offset : at)
            relocations.push_back(kCode + offset);
        const std::vector<loader::CodeSpan> code = {{kCode, static_cast<uint32_t>(bytes.size())}};
        return loader::ReadCode(image.data(), image.size(), kBase, code, relocations);
    };
    const Case cases[] = {
        {"std's byte inside an immediate", {0xB8, 0xFD, 0x00, 0x00, 0x00, 0xC3}, true, false},
        {"a near call through memory", {0xFF, 0x15, 0, 0, 0, 0, 0xC3}, true, false},
        {"std", {0xFD, 0xC3}, true, true},
        {"popfd", {0x9C, 0x9D, 0xC3}, true, true},
        {"iretd", {0xCF}, true, true},
        {"int 0x80", {0xCD, 0x80, 0xC3}, true, true},
        {"sysenter", {0x0F, 0x34}, true, true},
        {"syscall", {0x0F, 0x05}, true, true},
        {"a far jump", {0xEA, 0, 0, 0, 0, 0x23, 0x00}, true, true},
        {"a far call through memory", {0xFF, 0x1D, 0, 0, 0, 0, 0xC3}, true, true},
        {"a jump into an immediate that holds std",
         {0xEB, 0x01, 0xB8, 0xFD, 0xC3, 0x90, 0x90},
         false,
         true},
        {"bytes that are no instruction", {0x0F, 0xFF, 0xC3}, false, true},
        {"a code address inside an instruction",
         join(join({0xB8}, address(0x07)), {0xC3, 0xB8, 0xFD, 0xC3, 0x90, 0x90}),
         false,
         true,
         {1}},
        {"a code address that begins an instruction",
         join(join({0xB8}, address(0x05)), {0xC3}),
         true,
         false,
         {1}},
        {"a table's base, biased below it, as a displacement",
         join(join({0x8B, 0x04, 0x85}, address(0x02)), {0xFF, 0xE0}),
         true,
         false,
         {3}},
        {"lea of an address inside an instruction",
         join(join({0x8D, 0x05}, address(0x01)), {0xC3}),
         false,
         true,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const loader::CodeReading reading = read(c.code, c.relocations);
        EXPECT_EQ(reading.sure, c.sure);
        EXPECT_EQ(reading.may_set_direction, c.may_set);
    }

    // Near calls, jumps and conditional jumps to the two returns at 0x1B and 0x1C, by target; a
    // short jump, a call with a prefix and one whose displacement is relocated are not listed.
    const std::vector<uint8_t> code = {
        0xE8, 0x16, 0,    0,    0,     // 0x00: call 0x1B
        0xE9, 0x12, 0,    0,    0,     // 0x05: jmp 0x1C
        0xEB, 0x0F,                    // 0x0A: jmp short 0x1B
        0x0F, 0x84, 0x09, 0,    0, 0,  // 0x0C: jz 0x1B
        0x66, 0xE8, 0x06, 0x00,        // 0x12: call 0x1C, a 16-bit displacement
        0xE8, 0,    0,    0,    0,     // 0x16: call 0x1B, its displacement relocated
        0xC3, 0xC3,                    // 0x1B, 0x1C
    };
    const loader::CodeReading reading = read(code, {0x17});
    ASSERT_TRUE(reading.sure);
    std::vector<std::pair<uint32_t, uint32_t>> branches;
    for (const loader::NearBranch& b : reading.near_branches)
        branches.push_back({b.target - kCode, b.site - kCode});
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x1B, 0x0}, {0x1B, 0xC}, {0x1C, 0x5}};
    EXPECT_EQ(branches, expected);
}

}  // namespace
