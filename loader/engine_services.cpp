#include "loader/engine_services.h"

#include <cstring>

#if defined(__i386__) && defined(__linux__)

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "loader/call_guard.h"
#include "loader/call_watchdog.h"
#include "loader/hosted_library.h"
#include "loader/port_trap.h"
#include "platform/miniport_protocol.h"
#include "platform/platform.h"

extern "C" {
__attribute__((visibility("hidden"))) uint32_t ruziru_device_io_control_on_host(
    const uint32_t* arguments);
__attribute__((visibility("hidden"))) uint32_t ruziru_multibyte_to_unicode_on_host(
    const uint32_t* arguments);
__attribute__((visibility("hidden"))) void ruziru_device_io_control_entry();
__attribute__((visibility("hidden"))) void ruziru_multibyte_to_unicode_entry();
}

// The services are __stdcall. Each entry clears DF, takes the host's GS and stack from the call
// guard's frame (loader/call_guard.h), calls the host's code with the address of the DLL's
// arguments, and returns on the DLL's stack with its GS, the arguments removed.
#define RUZIRU_TEXT(x) #x
#define RUZIRU_OFFSET(x) RUZIRU_TEXT(x)
#define RUZIRU_SERVICE_ENTRY(entry, body, argument_bytes) \
    "    .text\n"                                          \
    "    .globl " #entry                                   \
    "\n"                                                   \
    "    .hidden " #entry                                  \
    "\n"                                                   \
    "    .type " #entry ", @function\n" #entry             \
    ":\n"                                                  \
    "    cld\n"                                            \
    "    movl %esp, %edx\n"                                \
    "    call 1f\n"                                        \
    "1:  popl %ecx\n"                                      \
    "    addl $_GLOBAL_OFFSET_TABLE_+[.-1b], %ecx\n"       \
    "    movl ruziru_guard_frame@GOTOFF+" RUZIRU_OFFSET(RUZIRU_GUARD_FRAME_HOST_STACK) "(%ecx), %esp\n" \
    "    movl %gs, %eax\n"                                 \
    "    pushl %eax\n"                                     \
    "    pushl %edx\n"                                     \
    "    movl ruziru_guard_frame@GOTOFF+" RUZIRU_OFFSET(RUZIRU_GUARD_FRAME_HOST_GS) "(%ecx), %eax\n" \
    "    movl %eax, %gs\n"                                 \
    "    leal 4(%edx), %eax\n"                             \
    "    subl $4, %esp\n"                                  \
    "    pushl %eax\n"                                     \
    "    call " #body                                      \
    "\n"                                                   \
    "    movl 8(%esp), %edx\n"                             \
    "    movl 12(%esp), %ecx\n"                            \
    "    movl %ecx, %gs\n"                                 \
    "    movl %edx, %esp\n"                                \
    "    ret $" #argument_bytes                            \
    "\n"                                                   \
    "    .size " #entry ", .-" #entry "\n"

__asm__(RUZIRU_SERVICE_ENTRY(ruziru_device_io_control_entry, ruziru_device_io_control_on_host, 28)
            RUZIRU_SERVICE_ENTRY(ruziru_multibyte_to_unicode_entry,
                                 ruziru_multibyte_to_unicode_on_host, 20));

namespace loader {

namespace {

// Kept here, not in a std::string: the call is left by a jump that runs no destructor.
char g_refusal[512];

void* Pointer(uint32_t word) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

// A service counts as progress for the call's watchdog, and while it runs the host's code
// the process is not ended under it.
void Enter() {
    NoteCallProgress();
    g_in_service.store(true, std::memory_order_relaxed);
}

void Leave() {
    g_in_service.store(false, std::memory_order_relaxed);
}

[[noreturn]] void Refuse() {
    Leave();
    PortTrap::Abandon(g_refusal);
}

// Whether the DLL may have the service write (or read) `bytes` at `address`; a null pointer
// with nothing to transfer is no access. Says why not in g_refusal.
bool Allowed(const char* service, const char* what, uint32_t address, uint32_t bytes, bool write) {
    if (bytes == 0) return true;
    const HostedLibrary* dll = HostedLibrary::loaded();
    const void* at = Pointer(address);
    if (dll != nullptr && (write ? dll->MayWrite(at, bytes) : dll->MayRead(at, bytes))) return true;
    std::snprintf(g_refusal, sizeof g_refusal,
                  "RUZIRU2 passed %s %s of %" PRIu32 " bytes at %#" PRIx32
                  ", which is not memory the DLL may %s (%s)",
                  service, what, bytes, address, write ? "write" : "read",
                  write ? "its writable sections and its stack" : "its image and its stack");
    return false;
}

bool ArgumentsReadable(const char* service, const uint32_t* arguments, uint32_t count) {
    return Allowed(service, "its arguments",
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arguments)), count * 4, false);
}

}  // namespace

}  // namespace loader

using loader::Allowed;
using loader::ArgumentsReadable;

uint32_t ruziru_device_io_control_on_host(const uint32_t* a) {
    constexpr const char* kName = "EngDeviceIoControl";
    loader::Enter();
    if (!ArgumentsReadable(kName, a, 7)) loader::Refuse();
    const uint32_t code = a[1], input = a[2], input_size = a[3], output = a[4], output_size = a[5],
                   returned = a[6];
    // A settings write sends its data as the output buffer, which the miniport reads.
    const bool output_written = code != miniport::kWriteValue;
    if (!Allowed(kName, "an input", input, input != 0 ? input_size : 0, false) ||
        !Allowed(kName, "an output", output, output != 0 ? output_size : 0, output_written) ||
        !Allowed(kName, "a byte count", returned, returned != 0 ? 4 : 0, true))
        loader::Refuse();
    bool failed = false;
    uint32_t status = 0;
    try {
        status = EngDeviceIoControl(loader::Pointer(a[0]), code, loader::Pointer(input), input_size,
                                    loader::Pointer(output), output_size,
                                    static_cast<uint32_t*>(loader::Pointer(returned)));
    } catch (const std::exception& e) {
        // A failure inside the board cannot unwind through the image's frames: the call is
        // left by the trap, once this catch has ended.
        std::snprintf(loader::g_refusal, sizeof loader::g_refusal, "%s", e.what());
        failed = true;
    }
    if (failed) loader::Refuse();
    loader::Leave();
    return status;
}

uint32_t ruziru_multibyte_to_unicode_on_host(const uint32_t* a) {
    constexpr const char* kName = "EngMultiByteToUnicodeN";
    loader::Enter();
    if (!ArgumentsReadable(kName, a, 5)) loader::Refuse();
    const uint32_t output = a[0], max_bytes = a[1], bytes_out = a[2], input = a[3],
                   input_bytes = a[4];
    // What the service converts: one code unit per byte, as far as the output has room.
    uint32_t units = max_bytes / 2 < input_bytes ? max_bytes / 2 : input_bytes;
    if (output == 0 || input == 0) units = 0;
    if (!Allowed(kName, "an output", output, units * 2, true) ||
        !Allowed(kName, "an input", input, units, false) ||
        !Allowed(kName, "a byte count", bytes_out, bytes_out != 0 ? 4 : 0, true))
        loader::Refuse();
    EngMultiByteToUnicodeN(static_cast<uint16_t*>(loader::Pointer(output)), max_bytes,
                           static_cast<uint32_t*>(loader::Pointer(bytes_out)),
                           static_cast<char*>(loader::Pointer(input)), input_bytes);
    loader::Leave();
    return 0;
}

namespace loader {

void* EngineServiceEntry(std::string_view name) {
    if (name == "EngDeviceIoControl")
        return reinterpret_cast<void*>(&ruziru_device_io_control_entry);
    if (name == "EngMultiByteToUnicodeN")
        return reinterpret_cast<void*>(&ruziru_multibyte_to_unicode_entry);
    return nullptr;
}

}  // namespace loader

#else

namespace loader {

void* EngineServiceEntry(std::string_view) {
    return nullptr;
}

}  // namespace loader

#endif
