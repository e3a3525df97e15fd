// What the boot loader (QEMU's -kernel, or GRUB under Bochs) hands the kernel: the magic in EAX
// and the address of its information record in EBX, both kept by the start-up code before it
// clears .bss.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

inline constexpr uint32_t kMultibootLoaderMagic = 0x2BADB002;

struct MultibootInfo {
    static constexpr uint32_t kHasCommandLine = 1u << 2;
    static constexpr uint32_t kHasModules = 1u << 3;

    uint32_t flags;
    uint32_t memory_lower;
    uint32_t memory_upper;
    uint32_t boot_device;
    uint32_t command_line;  // a NUL-terminated string, when kHasCommandLine
    uint32_t module_count;  // when kHasModules
    uint32_t modules;       // the address of module_count MultibootModule records
};

struct MultibootModule {
    uint32_t start;
    uint32_t end;  // one past the last byte
    uint32_t name;
    uint32_t reserved;
};

}  // namespace ruziru_qemu
