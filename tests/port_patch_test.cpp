// Which port sites the loader rewrites to a jump: the forms it knows, byte for byte, and the
// near misses that stay with the trap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/port_patch.h"

namespace {

struct Case {
    const char* name;
    std::vector<uint8_t> code;
    bool patchable;
    unsigned bits = 0;
    bool input = false;
    unsigned return_length = 0;
    uint16_t return_bytes = 0;
};

TEST(PortPatch, TheSitesTheLoaderKnows) {
    const Case cases[] = {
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
    for (const Case& c : cases) {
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

}  // namespace
