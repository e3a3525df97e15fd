// PE images made byte by byte for the reader's tests: a small, valid kernel-mode DLL, and the
// fields a test changes to make a malformed one. Every image the tests refuse starts as
// KernelDll() with one thing changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe_fixture {

constexpr uint32_t kCode = 0x60000020;         // code, execute, read
constexpr uint32_t kReadOnly = 0x40000040;     // initialised data, read
constexpr uint32_t kReadWrite = 0xC0000040;    // initialised data, read, write
constexpr uint32_t kZeroed = 0xC0000080;       // uninitialised data, read, write
constexpr uint32_t kDiscardable = 0x42000040;  // initialised data, read, discardable

struct SectionSpec {
    std::string name;  // up to 8 bytes
    uint32_t virtual_address = 0;
    uint32_t virtual_size = 0;
    std::vector<uint8_t> data;  // SizeOfRawData is their size rounded up to the file alignment
    uint32_t characteristics = 0;
    std::optional<uint32_t> raw_size;    // written as is instead
    std::optional<uint32_t> raw_offset;  // written as is instead
};

struct ImageSpec {
    uint16_t machine = 0x014C;
    uint16_t characteristics = 0x2102;      // executable, 32-bit words, DLL
    std::optional<uint16_t> section_count;  // written as is instead of the table's size
    uint32_t entry_point = 0;
    uint32_t image_base = 0x10000000;
    uint32_t section_alignment = 0x1000;
    uint32_t file_alignment = 0x200;
    uint32_t image_size = 0;  // 0: up to the last section, rounded to the section alignment
    uint32_t headers_size = 0x400;
    uint16_t subsystem = 1;  // native
    uint32_t directory_count = 16;
    struct Directory {
        uint32_t rva = 0;
        uint32_t size = 0;
    } directories[16];
    std::vector<SectionSpec> sections;

    SectionSpec& section(const std::string& name);
};

// The file's bytes: headers, section table, then each section's data at the next multiple of
// the file alignment.
std::vector<uint8_t> Build(const ImageSpec& spec);

// Where KernelDll() keeps its parts.
constexpr uint32_t kEntryRva = 0x1000;      // RUZIRU2: mov eax, [kValueRva + base]; ret 16
constexpr uint32_t kValueRva = 0x3000;      // the word RUZIRU2 returns: 0x1000
constexpr uint32_t kRelocatedRva = 0x1001;  // the absolute address in that mov
constexpr uint32_t kExportsRva = 0x2000;
constexpr uint32_t kImportsRva = 0x2100;
constexpr uint32_t kFirstIatRva = 0x2160;

// A DLL as the tool's loader takes it: .text with RUZIRU2, .rdata with the export of RUZIRU2
// and the imports of EngDeviceIoControl and EngMultiByteToUnicodeN from win32k.sys, .data,
// .bss, and .reloc with one 32-bit address.
ImageSpec KernelDll();

// Little-endian writes into a byte vector, which grows to hold them.
void Put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value);
void Put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value);
void PutText(std::vector<uint8_t>& bytes, uint32_t at, const std::string& text);  // and a NUL

}  // namespace pe_fixture
