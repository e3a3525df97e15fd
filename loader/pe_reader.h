// The one reader of 32-bit PE images (Windows DLLs for i386), shared by the tool's --library
// loader and the QEMU kernel's loader. It is freestanding: no allocation, no exceptions, no C
// library, no state beyond the Image object; it reads only the caller's bytes of the file, and
// every read is checked against them.
//
// Use:
//     pe::Image image;
//     pe::Error error = image.Open({file, file_size});
//     if (!error.ok()) { pe::Describe(error, text, sizeof text); ... refuse ... }
//     error = pe::CheckKernelImage(image);           // what a kernel-mode DLL must be
//     image.CopyTo(memory);                          // headers_size ... image_size bytes
//     for (auto r = image.relocations(); r.Next(&rva);) ...  // add the load delta at rva
//     for (auto i = image.imports(); i.Next(&import);) ...    // write the address at iat_rva
//     pe::Export entry; if (image.FindExport("RUZIRU2", &entry)) ... base + entry.rva
//
// Open checks the whole image before it says yes: the headers, every section, and every entry
// of the relocation, import and export tables. After a successful Open nothing else can fail:
// the cursors give every entry and then false, and every RVA they give lies inside the image
// (a relocation's four bytes and an import's address slot inside a section). The work Open
// does grows with the file's size only: at most 96 sections, and the import and export tables
// may take no more room than the file has, each entry counted with its own table entries and
// its own name (a file that lists one name a million times is refused).
//
// The file's bytes must stay in place while the Image and the names it hands out are used. An
// Image holds the placement of every section, about 1.6 KiB: a kernel keeps it off a small
// stack. Its sources are pe_error.cpp, pe_reader.cpp and pe_kernel_rules.cpp (the CMake list
// RUZIRU_PE_READER_SOURCES), which need nothing from a C library, not even memcpy.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "loader/pe_error.h"

namespace pe {

struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The fields of the COFF and optional headers a loader looks at.
struct Headers {
    static constexpr uint16_t kMachineI386 = 0x014C;
    static constexpr uint16_t kRelocsStripped = 0x0001;
    static constexpr uint16_t kDll = 0x2000;
    static constexpr uint16_t kSubsystemNative = 1;

    uint16_t machine = 0;
    uint16_t section_count = 0;
    uint16_t characteristics = 0;
    uint16_t subsystem = 0;
    uint32_t entry_point = 0;  // an RVA; 0 when the image has none
    uint32_t image_base = 0;   // the preferred base
    uint32_t section_alignment = 0;
    uint32_t file_alignment = 0;
    uint32_t image_size = 0;    // SizeOfImage: what a loader maps
    uint32_t headers_size = 0;  // SizeOfHeaders: mapped at RVA 0 from the file's start
    uint32_t directory_count = 0;
};

// The data directories by index.
enum DirectoryIndex : uint32_t {
    kExportDirectory = 0,
    kImportDirectory = 1,
    kResourceDirectory = 2,
    kExceptionDirectory = 3,
    kCertificateDirectory = 4,  // a file offset, not an RVA: never mapped
    kRelocationDirectory = 5,
    kDebugDirectory = 6,
    kArchitectureDirectory = 7,
    kGlobalPointerDirectory = 8,
    kTlsDirectory = 9,
    kLoadConfigDirectory = 10,
    kBoundImportDirectory = 11,
    kImportAddressDirectory = 12,
    kDelayImportDirectory = 13,
    kClrDirectory = 14,
    kDirectorySlots = 16,
};

struct Directory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

struct Section {
    static constexpr uint32_t kExecute = 0x20000000;
    static constexpr uint32_t kRead = 0x40000000;
    static constexpr uint32_t kWrite = 0x80000000;

    SectionLabel label;  // its index in the table and its name
    uint32_t virtual_address = 0;
    uint32_t virtual_size = 0;  // as the header says
    uint32_t raw_size = 0;
    uint32_t raw_offset = 0;
    uint32_t characteristics = 0;
    // What the section occupies at virtual_address: VirtualSize, or SizeOfRawData when that is
    // 0. A section with nothing to occupy is empty, and a loader maps nothing for it.
    uint32_t mapped_size = 0;
    // The first file_size bytes come from the file at raw_offset; the rest start as zeros.
    uint32_t file_size = 0;

    bool empty() const { return mapped_size == 0; }
};

// One imported function. Names point into the file.
struct Import {
    Text module;
    Text name;                // empty when imported by ordinal
    uint32_t ordinal = 0;     // when imported by ordinal
    bool by_ordinal = false;  //
    uint32_t iat_rva = 0;     // where the loader writes the function's address
    uint32_t descriptor = 0;  // the module's index in the import directory
    uint32_t index = 0;       // the function's index in the module's list
};

struct Export {
    Text name;
    uint32_t rva = 0;
    bool forwarded = false;  // the address names another module's export, not code here
};

class Image;

// The 32-bit addresses to move by the load delta, as RVAs.
class Relocations {
  public:
    // The next RVA to move; false at the end (or at the first fault, before Open has checked).
    bool Next(uint32_t* rva);
    const Error& error() const { return error_; }

  private:
    friend class Image;
    explicit Relocations(const Image& image);

    const Image* image_;
    uint32_t page_ = 0;   // the current block's page
    uint64_t entry_ = 0;  // the next entry's RVA
    uint64_t block_end_ = 0;
    uint64_t end_ = 0;
    Error error_;
};

class Imports {
  public:
    bool Next(Import* import);
    const Error& error() const { return error_; }

  private:
    friend class Image;
    explicit Imports(const Image& image);
    bool StartDescriptor();
    bool Spend(uint64_t bytes);

    const Image* image_;
    uint64_t descriptor_at_ = 0;
    uint32_t descriptor_ = 0;
    bool in_list_ = false;
    Text module_;
    uint64_t names_ = 0;  // the lookup table (or the address table in its place)
    uint32_t iat_ = 0;
    uint32_t index_ = 0;
    uint64_t budget_ = 0;  // bytes of the file the entries so far have not accounted for
    bool done_ = false;
    Error error_;
};

class Exports {
  public:
    bool Next(Export* e);
    const Error& error() const { return error_; }

  private:
    friend class Image;
    explicit Exports(const Image& image);

    const Image* image_;
    Directory directory_;
    uint32_t functions_ = 0;
    uint32_t names_ = 0;
    uint32_t function_table_ = 0;
    uint32_t name_table_ = 0;
    uint32_t ordinal_table_ = 0;
    uint32_t index_ = 0;
    uint64_t budget_ = 0;
    Error error_;
};

class Image {
  public:
    static constexpr uint32_t kMaxSections = 96;  // what Windows' loader takes
    static constexpr uint32_t kMaxImageSize = 64u << 20;
    static constexpr uint32_t kMaxNameLength = 256;

    // Reads and checks the image in file. On failure the Image must not be used further.
    Error Open(Span file);

    const Headers& headers() const { return headers_; }
    // Every index below headers().section_count; empty sections included.
    Section section(uint32_t index) const;
    // A zero directory when the image has no such entry.
    Directory directory(uint32_t index) const;

    Relocations relocations() const { return Relocations(*this); }
    Imports imports() const { return Imports(*this); }
    Exports exports() const { return Exports(*this); }
    // The first export of that name (NUL-terminated).
    bool FindExport(const char* name, Export* out) const;

    // Writes the image as a loader maps it, image_size bytes: the headers, each section at its
    // address, zeros everywhere else.
    void CopyTo(uint8_t* image) const;

  private:
    friend class Relocations;
    friend class Imports;
    friend class Exports;

    enum class NameResult { kOk, kOutside, kTooLong };

    Error CheckHeaders();
    Error CheckSections();
    Error CheckDirectories() const;
    Error CheckTables() const;

    // The section whose mapped bytes hold [rva, rva + size), kInHeaders (only when
    // with_headers) or kNowhere. Empty sections hold nothing.
    int32_t Holder(uint64_t rva, uint64_t size, bool with_headers) const;
    // Reads size (<= 4) bytes at rva, little-endian, from wherever the image holds them.
    bool Read(uint64_t rva, uint32_t size, uint32_t* value) const;
    bool U32(uint64_t rva, uint32_t* value) const { return Read(rva, 4, value); }
    NameResult Name(uint64_t rva, Text* name) const;

    // Where each section's mapped bytes come from, by index.
    struct Placement {
        uint32_t virtual_address;
        uint32_t mapped_size;
        uint32_t raw_offset;
        uint32_t file_size;
    };
    static constexpr int32_t kInHeaders = -2;
    static constexpr int32_t kNowhere = -1;

    Span file_;
    Headers headers_;
    Placement placement_[kMaxSections] = {};
    uint64_t optional_at_ = 0;
    uint32_t optional_size_ = 0;
    uint64_t sections_at_ = 0;
    mutable int32_t last_holder_ = -1;  // where the previous read was: tables are read in order
};

}  // namespace pe
