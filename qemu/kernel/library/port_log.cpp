// The library's calls of the port functions are redirected here by the linker (--wrap): each
// access is made through the real-port back end and logged.
#include "port_log.h"

#include "machine.h"
#include "script_output.h"

extern "C" {
// With --wrap, a call to PortRead8 from another object file lands in __wrap_PortRead8, and the
// __real_ name reaches the original function. A wrapper must call the __real_ one.
uint8_t __real_PortRead8(uint16_t port);
void __real_PortWrite8(uint16_t port, uint8_t value);
void __real_PortWrite16(uint16_t port, uint16_t value);
uint32_t __real_PortRead32(uint16_t port);
void __real_PortWrite32(uint16_t port, uint32_t value);
}

namespace ruziru_qemu {

namespace {

constexpr uint8_t kWrite = 0x80;

struct Access {
    uint64_t time;  // the time stamp counter just before the access
    uint32_t value;
    uint16_t port;
    uint16_t step;
    uint8_t kind;  // width in bits, kWrite for a write
};

// 6 MiB of log; the script makes about 14,000 accesses.
constexpr uint32_t kCapacity = 1u << 18;
Access g_log[kCapacity];
uint32_t g_count = 0;
uint32_t g_dropped = 0;
uint16_t g_step = 0;

// The same few instructions lie between this read and the port instruction of each kind of
// access, so on a machine whose counter counts instructions the access's own moment is a
// fixed offset from it.
uint64_t TimeStamp() {
    uint32_t low, high;
    __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high) : : "memory");
    return uint64_t{high} << 32 | low;
}

void Log(uint16_t port, uint8_t kind, uint32_t value, uint64_t time) {
    if (g_count == kCapacity) {
        ++g_dropped;
        return;
    }
    g_log[g_count++] = {time, value, port, g_step, kind};
}

void Write(void*, const char* text, uint32_t length) {
    SerialWrite(text, length);
}

}  // namespace

// Later accesses are filed under this step until the next call; only its low 16 bits are kept.
void PortLogStep(uint32_t step) {
    g_step = static_cast<uint16_t>(step);
}

void PortLogPrint() {
    const ScriptOutput serial{nullptr, Write, nullptr};
    for (uint32_t i = 0; i < g_count; ++i) {
        const Access& a = g_log[i];
        LineWriter line(serial);
        line.text("io ").number(a.step).text((a.kind & kWrite) ? " out" : " in");
        line.number(a.kind & ~uint32_t{kWrite}).text(" ").hex(a.port).text(" ").hex(a.value);
        line.text(" t=").hex64(a.time);
        line.end_line();
    }
    LineWriter end(serial);
    end.text("{\"accesses\":").number(g_count).text(",\"dropped\":").number(g_dropped).text("}");
    end.end_line();
}

}  // namespace ruziru_qemu

extern "C" {

uint8_t __wrap_PortRead8(uint16_t port) {
    const uint64_t time = ruziru_qemu::TimeStamp();
    uint8_t value = __real_PortRead8(port);
    ruziru_qemu::Log(port, 8, value, time);
    return value;
}

void __wrap_PortWrite8(uint16_t port, uint8_t value) {
    const uint64_t time = ruziru_qemu::TimeStamp();
    __real_PortWrite8(port, value);
    ruziru_qemu::Log(port, 8 | ruziru_qemu::kWrite, value, time);
}

void __wrap_PortWrite16(uint16_t port, uint16_t value) {
    const uint64_t time = ruziru_qemu::TimeStamp();
    __real_PortWrite16(port, value);
    ruziru_qemu::Log(port, 16 | ruziru_qemu::kWrite, value, time);
}

uint32_t __wrap_PortRead32(uint16_t port) {
    const uint64_t time = ruziru_qemu::TimeStamp();
    uint32_t value = __real_PortRead32(port);
    ruziru_qemu::Log(port, 32, value, time);
    return value;
}

void __wrap_PortWrite32(uint16_t port, uint32_t value) {
    const uint64_t time = ruziru_qemu::TimeStamp();
    __real_PortWrite32(port, value);
    ruziru_qemu::Log(port, 32 | ruziru_qemu::kWrite, value, time);
}
}
