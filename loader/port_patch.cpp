#include "loader/port_patch.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "loader/port_trap.h"

namespace loader {

namespace {

constexpr uint8_t kReturn = 0xC3;
constexpr uint8_t kReturnImmediate = 0xC2;

// The padding instructions compilers and assemblers put between functions, byte for byte.
struct Padding {
    uint8_t length;
    uint8_t bytes[10];
};
constexpr Padding kPaddings[] = {
    {1, {0x90}},                                                  // nop
    {1, {0xCC}},                                                  // int3
    {2, {0x66, 0x90}},                                            // xchg ax,ax
    {2, {0x89, 0xF6}},                                            // mov esi,esi
    {3, {0x8D, 0x76, 0x00}},                                      // lea esi,[esi]
    {3, {0x8D, 0x7F, 0x00}},                                      // lea edi,[edi]
    {4, {0x8D, 0x74, 0x26, 0x00}},                                // lea esi,[esi+eiz]
    {6, {0x8D, 0xB6, 0x00, 0x00, 0x00, 0x00}},                    // lea esi,[esi+0]
    {6, {0x8D, 0xBF, 0x00, 0x00, 0x00, 0x00}},                    // lea edi,[edi+0]
    {7, {0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}},              // lea esi,[esi+eiz+0]
    {7, {0x8D, 0xBC, 0x27, 0x00, 0x00, 0x00, 0x00}},              // lea edi,[edi+eiz+0]
    {8, {0x2E, 0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}},        // cs lea esi,[esi+eiz+0]
    {3, {0x0F, 0x1F, 0x00}},                                      // nop [eax]
    {4, {0x0F, 0x1F, 0x40, 0x00}},                                // nop [eax+0]
    {5, {0x0F, 0x1F, 0x44, 0x00, 0x00}},                          // nop [eax+eax+0]
    {6, {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}},                    // nop word [eax+eax+0]
    {7, {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00}},              // nop [eax+0]
    {8, {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}},        // nop [eax+eax+0]
    {9, {0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}},  // nop word [eax+eax+0]
    {10, {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

unsigned PaddingAt(const uint8_t* code, size_t room) {
    for (const Padding& p : kPaddings)
        if (p.length <= room && std::memcmp(code, p.bytes, p.length) == 0) return p.length;
    return 0;
}

}  // namespace

bool PatchableSite(const uint8_t* code, size_t room, PortSite& site) {
    if (!DecodePortInstruction(code, room, site.instruction)) return false;
    size_t at = site.instruction.length;
    if (at < room && code[at] == kReturn) {
        site.return_bytes = 0;
        site.return_length = 1;
    } else if (at + 3 <= room && code[at] == kReturnImmediate) {
        site.return_bytes = static_cast<uint16_t>(code[at + 1] | code[at + 2] << 8);
        site.return_length = 3;
    } else {
        return false;
    }
    at += site.return_length;
    while (at < kJumpLength) {
        const unsigned padding = PaddingAt(code + at, room - at);
        if (padding == 0) return false;
        at += padding;
    }
    return true;
}

}  // namespace loader

#if defined(__i386__) && defined(__linux__)

#include <sys/mman.h>
#include <unistd.h>

namespace loader {

// The access as the thunk makes it, worked out when the site is patched.
struct PortPatcher::Thunk {
    PortBus* bus;
    uint32_t mask;
    unsigned bits;
    uint16_t port;
    bool port_in_dx;
    bool input;
    uintptr_t at;
    PortSite site;
};

namespace {

constexpr size_t kThunkSize = 64;

char g_failure[512];

// A failure on the board, kept out of the way of the access: the exception must be done with
// before the trap leaves the call, which it does past every frame of the image.
__attribute__((noinline, cold)) void NoteFailure(const char* what) {
    std::snprintf(g_failure, sizeof g_failure, "%s", what);
}

// What a thunk runs: the access, with the port from EDX or the instruction, the value from EAX;
// the new EAX back. Code built for Windows keeps the stack 4-byte aligned only. A failure on
// the board cannot unwind through the image's frames, so it leaves the call by the trap.
__attribute__((cdecl, force_align_arg_pointer)) uint32_t PatchedAccess(
    const PortPatcher::Thunk* thunk, uint32_t edx, uint32_t eax) {
    try {
        const auto port = static_cast<uint16_t>(thunk->port_in_dx ? edx : thunk->port);
        if (!thunk->input) {
            thunk->bus->Out(port, thunk->bits, eax & thunk->mask);
            return eax;
        }
        return (eax & ~thunk->mask) | (thunk->bus->In(port, thunk->bits) & thunk->mask);
    } catch (const std::exception& e) {
        NoteFailure(e.what());
    }
    PortTrap::Abandon(g_failure);
}

void Put32(uint8_t*& out, uint32_t value) {
    std::memcpy(out, &value, 4);
    out += 4;
}

uint32_t Relative(const uint8_t* after, uintptr_t target) {
    return static_cast<uint32_t>(target - reinterpret_cast<uintptr_t>(after));
}

// pushfd; cld; push ecx; push edx; push eax; push edx; push thunk; call PatchedAccess;
// add esp,12: the access, direction clear for the C++ code. Then the image's flags back as an
// in/out leaves them, without the slow popfd: the direction flag set again if it was
// (test [esp+8],0x400; jz; std), the overflow flag from bit 11 (mov edx,[esp+8]; mov cl,dh;
// shl cl,4; add cl,0x80 overflows exactly when it was set), the five others by sahf from the
// low byte (mov dh,dl; xchg eax,edx; sahf; xchg eax,edx). pop edx; pop ecx; lea esp,[esp+4]
// (no flag changes); ret or ret imm16.
void WriteThunk(uint8_t* code, const PortPatcher::Thunk& thunk) {
    constexpr uint8_t kEnter[] = {0x9C, 0xFC, 0x51, 0x52, 0x50, 0x52, 0x68};
    constexpr uint8_t kLeave[] = {
        0x83, 0xC4, 0x0C,                                // add esp,12
        0xF7, 0x44, 0x24, 0x08, 0x00, 0x04, 0x00, 0x00,  // test dword [esp+8],0x400
        0x74, 0x01, 0xFD,                                // jz +1; std
        0x8B, 0x54, 0x24, 0x08,                          // mov edx,[esp+8]
        0x88, 0xF1, 0xC0, 0xE1, 0x04, 0x80, 0xC1, 0x80,  // mov cl,dh; shl cl,4; add cl,0x80
        0x88, 0xD6, 0x92, 0x9E, 0x92,                    // mov dh,dl; xchg; sahf; xchg
        0x5A, 0x59, 0x8D, 0x64, 0x24, 0x04,              // pop edx; pop ecx; lea esp,[esp+4]
    };
    uint8_t* out = code;
    for (uint8_t b : kEnter)
        *out++ = b;
    Put32(out, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&thunk)));
    *out++ = 0xE8;
    Put32(out, Relative(out + 4, reinterpret_cast<uintptr_t>(&PatchedAccess)));
    for (uint8_t b : kLeave)
        *out++ = b;
    if (thunk.site.return_length == 1) {
        *out++ = kReturn;
    } else {
        *out++ = kReturnImmediate;
        *out++ = static_cast<uint8_t>(thunk.site.return_bytes);
        *out++ = static_cast<uint8_t>(thunk.site.return_bytes >> 8);
    }
}

size_t PageSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

PortPatcher::PortPatcher(PortBus& bus) : bus_(bus) {
    void* page = mmap(nullptr, PageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::runtime_error("no memory for the port thunks");
    page_ = static_cast<uint8_t*>(page);
    capacity_ = PageSize() / kThunkSize;
    thunks_ = new Thunk[capacity_];
}

PortPatcher::~PortPatcher() {
    munmap(page_, PageSize());
    delete[] thunks_;
}

uintptr_t PortPatcher::site(size_t i) const {
    return thunks_[i].at;
}

bool PortPatcher::Patch(uintptr_t at, const CodeRegion& region) {
    if (count_ == capacity_ || at < region.begin || at >= region.end) return false;
    Thunk& thunk = thunks_[count_];
    if (!PatchableSite(reinterpret_cast<const uint8_t*>(at), region.end - at, thunk.site))
        return false;
    const PortInstruction& p = thunk.site.instruction;
    thunk.bus = &bus_;
    thunk.mask = PortMask(p.bits);
    thunk.bits = p.bits;
    thunk.port = p.immediate_port;
    thunk.port_in_dx = p.port_in_dx;
    thunk.input = p.input;
    thunk.at = at;
    uint8_t* code = page_ + count_ * kThunkSize;
    const size_t page = PageSize();
    if (mprotect(page_, page, PROT_READ | PROT_WRITE) != 0) return false;
    WriteThunk(code, thunk);
    if (mprotect(page_, page, PROT_READ | PROT_EXEC) != 0) return false;

    // The site's pages writable, not executable, for the five bytes; then as they were.
    const uintptr_t first = at & ~(page - 1);
    const uintptr_t last = (at + kJumpLength + page - 1) & ~(page - 1);
    auto* pages = reinterpret_cast<void*>(first);
    if (mprotect(pages, last - first, PROT_READ | PROT_WRITE) != 0) return false;
    uint8_t jump[kJumpLength] = {0xE9};
    const uint32_t rel = Relative(reinterpret_cast<const uint8_t*>(at + kJumpLength),
                                  reinterpret_cast<uintptr_t>(code));
    std::memcpy(jump + 1, &rel, 4);
    std::memcpy(reinterpret_cast<void*>(at), jump, kJumpLength);
    if (mprotect(pages, last - first, region.protection) != 0) return false;
    ++count_;
    return true;
}

}  // namespace loader

#else

namespace loader {

struct PortPatcher::Thunk {};

PortPatcher::PortPatcher(PortBus& bus) : bus_(bus) {
    throw std::runtime_error("port sites are patched only in the i386 build");
}
PortPatcher::~PortPatcher() = default;
uintptr_t PortPatcher::site(size_t) const {
    return 0;
}
bool PortPatcher::Patch(uintptr_t, const CodeRegion&) {
    return false;
}

}  // namespace loader

#endif
