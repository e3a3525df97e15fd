// A 32-bit kernel-mode DLL read from its file for the tool's loader: the headers, the sections
// laid out at their virtual addresses, and the three tables a loader needs: the base
// relocations, the imports and the exports. The freestanding reader (pe_reader.h) checks it all,
// and the kernel-mode rules (pe_kernel_rules.h) say what such a DLL must be; this wrapper turns
// their answer into an exception naming the file and the reason.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "loader/pe_reader.h"

namespace loader {

// A file that is not a PE32 image this reader can take; what() says why.
class PeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A section that occupies memory (empty ones are left out).
struct PeSection {
    std::string name;
    std::string label;  // how messages name it: "section 3 (.text)", "section 3 (no name)"
    uint32_t virtual_address = 0;
    uint32_t virtual_size = 0;  // what it occupies: VirtualSize, or the raw size when that is 0
    uint32_t characteristics = 0;

    // The characteristics' bits, as the reader names them.
    static constexpr uint32_t kExecute = pe::Section::kExecute;
    static constexpr uint32_t kRead = pe::Section::kRead;
    static constexpr uint32_t kWrite = pe::Section::kWrite;
};

// One imported function, by name; the loader writes its address at iat_rva. The names point into
// the PeImage's copy of the file, so that an image's memory stays within its file's size.
struct PeImport {
    std::string_view module;
    std::string_view name;  // empty when imported by ordinal
    uint32_t ordinal = 0;
    uint32_t iat_rva = 0;
};

struct PeExport {
    std::string_view name;  // into the PeImage's copy of the file
    uint32_t rva = 0;
    bool forwarded = false;  // the address names another module's export, not code here
};

struct PeImage {
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint16_t subsystem = 0;
    uint32_t entry_point = 0;
    uint32_t image_base = 0;
    uint32_t section_alignment = 0;
    std::vector<uint8_t> file;  // the file's bytes, which the names point into
    // The reader on those bytes, for the steps a loader takes (loader/pe_binding.h). A move
    // keeps the bytes where they are, so it stays valid.
    pe::Image reader;
    std::vector<PeSection> sections;
    std::vector<uint8_t> image;         // SizeOfImage bytes: headers and sections at their RVAs
    std::vector<uint32_t> relocations;  // RVAs of the 32-bit absolute addresses to move
    std::vector<PeImport> imports;
    std::vector<PeExport> exports;

    // Reads a whole file. Throws PeError naming the file and the reason.
    static PeImage Read(const std::string& path);
    // Reads an image from its bytes; `what` names it in errors.
    static PeImage Parse(std::vector<uint8_t> file, const std::string& what);

    // The export of that name, or nullptr.
    const PeExport* FindExport(std::string_view name) const;

    // Moved, never copied: a copy's names would point into the original's file.
    PeImage() = default;
    PeImage(PeImage&&) = default;
    PeImage& operator=(PeImage&&) = default;
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;
};

}  // namespace loader
