#include "loader/port_patch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "loader/call_guard.h"
#include "loader/call_watchdog.h"
#include "loader/patched_access.h"
#include "loader/port_function.h"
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

const PatchedAccessTable& PortBus::patched_access() const {
    return PatchedAccessFor<PortBus>();
}

namespace {
char g_failure[512];
}  // namespace

void NotePatchedAccessFailure(const std::exception& failure) {
    std::snprintf(g_failure, sizeof g_failure, "%s", failure.what());
}

void AbandonPatchedAccess() {
    PortTrap::Abandon(g_failure);
}

bool PortSiteAt(const uint8_t* code, size_t room, PortSite& site) {
    if (!DecodePortInstruction(code, room, site.instruction)) return false;
    const size_t at = site.instruction.length;
    if (at < room && code[at] == kReturn) {
        site.return_bytes = 0;
        site.return_length = 1;
    } else if (at + 3 <= room && code[at] == kReturnImmediate) {
        site.return_bytes = static_cast<uint16_t>(code[at + 1] | code[at + 2] << 8);
        site.return_length = 3;
    } else {
        return false;
    }
    return true;
}

bool PatchableSite(const uint8_t* code, size_t room, PortSite& site) {
    if (!PortSiteAt(code, room, site)) return false;
    size_t at = site.instruction.length + site.return_length;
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

struct PortPatcher::PatchedSite {
    uintptr_t at;           // where the jump is: the site, or the whole function's entry
    unsigned loads_length;  // a whole function's argument loads; 0 for a site
    PortSite form;
};

namespace {

constexpr size_t kThunkSize = 128;
constexpr uint8_t kClearDirection = 0xFC;  // cld

// The image's stack pointer while a thunk runs the host's code. One word is enough: a port
// access makes no other while it runs.
uint32_t g_image_stack = 0;
// ECX of a whole port function's caller while its thunk runs the host's code.
uint32_t g_caller_ecx = 0;

uint32_t Address(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

unsigned Width(const PortInstruction& p) {
    return p.bits == 8 ? 0 : p.bits == 16 ? 1 : 2;
}

uintptr_t SiteAccessFor(const PatchedAccessTable& table, const PortInstruction& p) {
    return p.input ? table.in[Width(p)] : table.out[Width(p)];
}

uintptr_t FunctionAccessFor(const PatchedAccessTable& table, const PortInstruction& p) {
    return p.input ? table.function_in[Width(p)] : table.function_out[Width(p)];
}

void Put(uint8_t*& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        *out++ = b;
}

void Put32(uint8_t*& out, uint32_t value) {
    std::memcpy(out, &value, 4);
    out += 4;
}

uint32_t Relative(const uint8_t* after, uintptr_t target) {
    return static_cast<uint32_t>(target - reinterpret_cast<uintptr_t>(after));
}

void PutReturn(uint8_t*& out, const PortSite& form) {
    if (form.return_length == 1) {
        *out++ = kReturn;
    } else {
        *out++ = kReturnImmediate;
        *out++ = static_cast<uint8_t>(form.return_bytes);
        *out++ = static_cast<uint8_t>(form.return_bytes >> 8);
    }
}

// The image runs on a stack of a kernel thread's size, 4-byte aligned only; the C++ code runs on
// the host's stack, 16-byte aligned (loader/call_guard.h). The thunks put nothing on the image's
// stack, so that the stack a call reports is the DLL's own, and clear the direction flag for the
// C++ code unless the image cannot set it. A site's thunk keeps ECX and EDX, as the port
// instruction it stands for does: it switches to the host's stack, keeps the two there, and
// calls the bus's access with the bus in ECX and, for an instruction with an immediate port, the
// port in EDX.
// [cld]; mov [image stack],esp; mov esp,[host stack]; push ecx; push edx; sub esp,8;
// [mov edx,port]; mov ecx,bus; call access; add esp,8; pop edx; pop ecx; mov esp,[image stack];
// ret or ret imm16.
// The flags are not kept: every patched site ends its function (in/out, then ret), and under
// the i386 calling convention a caller keeps nothing in the flags across a call and finds the
// direction flag clear after it, as the thunk leaves it or found it.
void WriteSiteThunk(uint8_t* code, const PortPatcher::PatchedSite& site, PortBus& bus,
                    const PatchedAccessTable& access, bool clear_direction) {
    const PortInstruction& p = site.form.instruction;
    uint8_t* out = code;
    if (clear_direction) *out++ = kClearDirection;
    Put(out, {0x89, 0x25});
    Put32(out, Address(&g_image_stack));
    Put(out, {0x8B, 0x25});
    Put32(out, Address(HostStackSlot()));
    Put(out, {0x51, 0x52, 0x83, 0xEC, 0x08});  // push ecx; push edx; sub esp,8
    if (!p.port_in_dx) {
        *out++ = 0xBA;
        Put32(out, p.immediate_port);
    }
    *out++ = 0xB9;
    Put32(out, Address(&bus));
    *out++ = 0xE8;
    Put32(out, Relative(out + 4, SiteAccessFor(access, p)));
    Put(out, {0x83, 0xC4, 0x08, 0x5A, 0x59, 0x8B, 0x25});  // add esp,8; pop edx; pop ecx; mov esp,
    Put32(out, Address(&g_image_stack));
    PutReturn(out, site.form);
}

// A whole function's thunk: the function's own argument loads (they read the caller's stack,
// which the jump left as it was), then the access on the host's stack. The host's code leaves
// EBX, ESI, EDI and EBP as it found them; ECX, which the function's own code never touched, is
// kept too, since a caller compiled with the function's body in view (GCC's interprocedural
// register allocation, in one unit or under link-time optimisation) may hold a value there
// across the call. The call's progress (loader/call_watchdog.h) is counted here, in one
// instruction: only this thread writes it.
// <loads>; mov [image stack],esp; mov esp,[host stack]; [cld]; add dword [progress],1;
// mov [caller ecx],ecx; [mov edx,port]; mov ecx,bus; call access; mov ecx,[caller ecx];
// mov esp,[image stack]; ret or ret imm16.
void WriteFunctionThunk(uint8_t* code, const PortPatcher::PatchedSite& site, PortBus& bus,
                        const PatchedAccessTable& access, bool clear_direction) {
    const PortInstruction& p = site.form.instruction;
    uint8_t* out = code;
    std::memcpy(out, reinterpret_cast<const void*>(site.at), site.loads_length);
    out += site.loads_length;
    Put(out, {0x89, 0x25});
    Put32(out, Address(&g_image_stack));
    Put(out, {0x8B, 0x25});
    Put32(out, Address(HostStackSlot()));
    if (clear_direction) *out++ = kClearDirection;
    Put(out, {0x83, 0x05});
    Put32(out, Address(&g_call_progress));
    *out++ = 1;
    Put(out, {0x89, 0x0D});  // mov [caller ecx],ecx
    Put32(out, Address(&g_caller_ecx));
    if (!p.port_in_dx) {
        *out++ = 0xBA;
        Put32(out, p.immediate_port);
    }
    *out++ = 0xB9;
    Put32(out, Address(&bus));
    *out++ = 0xE8;
    Put32(out, Relative(out + 4, FunctionAccessFor(access, p)));
    Put(out, {0x8B, 0x0D});  // mov ecx,[caller ecx]
    Put32(out, Address(&g_caller_ecx));
    Put(out, {0x8B, 0x25});
    Put32(out, Address(&g_image_stack));
    PutReturn(out, site.form);
}

size_t PageSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

PortPatcher::PortPatcher(PortBus& bus, uintptr_t image_base, BranchLandings landings,
                         CodeReading reading)
    : bus_(bus),
      access_(bus.patched_access()),
      image_base_(image_base),
      landings_(std::move(landings)),
      reading_(std::move(reading)) {
    void* page = mmap(nullptr, PageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::runtime_error("no memory for the port thunks");
    page_ = static_cast<uint8_t*>(page);
    capacity_ = PageSize() / kThunkSize;
    sites_ = new PatchedSite[capacity_];
    redirected_ = new uint32_t[reading_.near_branches.size()];
}

PortPatcher::~PortPatcher() {
    munmap(page_, PageSize());
    delete[] sites_;
    delete[] redirected_;
}

uintptr_t PortPatcher::site(size_t i) const {
    return sites_[i].at;
}

// The entry of a whole function whose port instruction is at `at`: a landing of the image's
// branches (where its callers come in), with none inside the bytes the jump covers after it.
bool PortPatcher::FindFunction(uintptr_t at, const CodeRegion& region, PatchedSite& site) const {
    const uintptr_t lowest =
        at - region.begin > kMaxArgumentLoadsLength ? at - kMaxArgumentLoadsLength : region.begin;
    for (uintptr_t entry = lowest; entry < at; ++entry) {
        const auto rva = static_cast<uint32_t>(entry - image_base_);
        if (!landings_.AnyIn(rva, rva + 1) || landings_.AnyIn(rva + 1, rva + kJumpLength)) continue;
        PortFunction function;
        if (!PatchablePortFunction(reinterpret_cast<const uint8_t*>(entry), region.end - entry,
                                   function) ||
            entry + function.loads_length != at)
            continue;
        site.at = entry;
        site.loads_length = function.loads_length;
        site.form = function.site;
        return true;
    }
    return false;
}

PortPatcher::Patched PortPatcher::Patch(uintptr_t at, const CodeRegion& region) {
    if (count_ == capacity_ || at < region.begin || at >= region.end) return Patched::kNothing;
    PatchedSite& site = sites_[count_];
    Patched patched = Patched::kFunction;
    if (!FindFunction(at, region, site)) {
        if (!PatchableSite(reinterpret_cast<const uint8_t*>(at), region.end - at, site.form))
            return Patched::kNothing;
        // A branch to the site's first byte reaches the jump; one to any later byte would land
        // inside it.
        const auto rva = static_cast<uint32_t>(at - image_base_);
        if (landings_.AnyIn(rva + 1, rva + kJumpLength)) return Patched::kNothing;
        site.at = at;
        site.loads_length = 0;
        patched = Patched::kSite;
    }
    uint8_t* code = page_ + count_ * kThunkSize;
    const size_t page = PageSize();
    if (mprotect(page_, page, PROT_READ | PROT_WRITE) != 0) return Patched::kNothing;
    if (patched == Patched::kFunction)
        WriteFunctionThunk(code, site, bus_, access_, reading_.may_set_direction);
    else
        WriteSiteThunk(code, site, bus_, access_, reading_.may_set_direction);
    if (mprotect(page_, page, PROT_READ | PROT_EXEC) != 0) return Patched::kNothing;

    // The jump's pages writable, not executable, for the five bytes; then as they were.
    const uintptr_t first = site.at & ~(page - 1);
    const uintptr_t last = (site.at + kJumpLength + page - 1) & ~(page - 1);
    auto* pages = reinterpret_cast<void*>(first);
    if (mprotect(pages, last - first, PROT_READ | PROT_WRITE) != 0) return Patched::kNothing;
    uint8_t jump[kJumpLength] = {0xE9};
    const uint32_t rel = Relative(reinterpret_cast<const uint8_t*>(site.at + kJumpLength),
                                  reinterpret_cast<uintptr_t>(code));
    std::memcpy(jump + 1, &rel, 4);
    std::memcpy(reinterpret_cast<void*>(site.at), jump, kJumpLength);
    if (mprotect(pages, last - first, region.protection) != 0) return Patched::kNothing;
    ++count_;
    if (patched == Patched::kFunction) RedirectBranches(site.at, code, region);
    return patched;
}

// The near branches to a whole function's entry, in the same region, made to lead to its thunk:
// each still as read at load (a branch whose bytes changed since is left as it is).
void PortPatcher::RedirectBranches(uintptr_t entry, const uint8_t* thunk,
                                   const CodeRegion& region) {
    const auto target = static_cast<uint32_t>(entry - image_base_);
    const std::vector<NearBranch>& branches = reading_.near_branches;
    auto it = std::lower_bound(branches.begin(), branches.end(), target,
                               [](const NearBranch& b, uint32_t rva) { return b.target < rva; });
    if (it == branches.end() || it->target != target) return;
    const size_t page = PageSize();
    const uintptr_t first = region.begin & ~(page - 1);
    const uintptr_t last = (region.end + page - 1) & ~(page - 1);
    if (mprotect(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE) != 0) return;
    for (; it != branches.end() && it->target == target; ++it) {
        const uintptr_t displacement = image_base_ + it->site + it->displacement_at;
        if (displacement < region.begin || displacement + 4 > region.end) continue;
        uint32_t rel;
        std::memcpy(&rel, reinterpret_cast<const void*>(displacement), 4);
        if (displacement + 4 + rel != entry) continue;
        rel = Relative(reinterpret_cast<const uint8_t*>(displacement + 4),
                       reinterpret_cast<uintptr_t>(thunk));
        std::memcpy(reinterpret_cast<void*>(displacement), &rel, 4);
        redirected_[redirected_count_++] = it->site;
    }
    mprotect(reinterpret_cast<void*>(first), last - first, region.protection);
}

}  // namespace loader

#else

namespace loader {

struct PortPatcher::PatchedSite {};

PortPatcher::PortPatcher(PortBus& bus, uintptr_t image_base, BranchLandings landings,
                         CodeReading reading)
    : bus_(bus),
      access_{},
      image_base_(image_base),
      landings_(std::move(landings)),
      reading_(std::move(reading)) {
    throw std::runtime_error("port sites are patched only in the i386 build");
}
PortPatcher::~PortPatcher() = default;
uintptr_t PortPatcher::site(size_t) const {
    return 0;
}
PortPatcher::Patched PortPatcher::Patch(uintptr_t, const CodeRegion&) {
    return Patched::kNothing;
}

}  // namespace loader

#endif
