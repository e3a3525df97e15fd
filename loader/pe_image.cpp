#include "loader/pe_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "files/bounded_read.h"

namespace loader {

namespace {

constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x010B;
constexpr uint32_t kDosNewHeaderOffset = 0x3C;  // where the DOS stub keeps the PE header's offset
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kDataDirectoriesAt = 96;  // within the PE32 optional header
constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kRelocationDirectory = 5;
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kOrdinalFlag = 0x80000000;
constexpr unsigned kRelocationAbsolute = 0;  // padding inside a block
constexpr unsigned kRelocationHighLow = 3;   // a whole 32-bit address
// A larger image is no DLL of this size class; refusing it keeps a damaged header from asking
// for gigabytes.
constexpr uint32_t kMaxImageSize = 64u << 20;
// The file is read whole: a DLL's file is no larger than its image, give or take its debug data.
constexpr size_t kMaxFileSize = size_t{64} << 20;
constexpr uint32_t kMaxNameLength = 256;

// Bounds-checked little-endian reads from a byte range.
class Bytes {
  public:
    Bytes(const std::vector<uint8_t>& data, std::string what, const char* area)
        : data_(data), what_(std::move(what)), area_(area) {}

    uint16_t U16(uint64_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(At(at) | At(at + 1) << 8);
    }
    uint32_t U32(uint64_t at) const {
        Need(at, 4);
        return static_cast<uint32_t>(At(at)) | static_cast<uint32_t>(At(at + 1)) << 8 |
               static_cast<uint32_t>(At(at + 2)) << 16 | static_cast<uint32_t>(At(at + 3)) << 24;
    }
    // A NUL-terminated name; its end must lie inside the range.
    std::string Name(uint64_t at) const {
        std::string name;
        for (uint64_t i = at;; ++i) {
            Need(i, 1);
            if (At(i) == 0) return name;
            if (name.size() == kMaxNameLength) Fail("a name longer than 256 characters");
            name += static_cast<char>(At(i));
        }
    }
    void Need(uint64_t at, uint64_t size) const {
        if (at + size > data_.size())
            Fail("it ends inside " + std::string(area_) + " (truncated or damaged)");
    }
    [[noreturn]] void Fail(const std::string& reason) const {
        throw PeError(what_ + ": " + reason);
    }

  private:
    // Only after Need() has placed the offset inside the data, so it fits a size_t.
    uint8_t At(uint64_t at) const { return data_[static_cast<size_t>(at)]; }

    const std::vector<uint8_t>& data_;
    std::string what_;
    const char* area_;
};

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", value);
    return text;
}

struct Directory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

void ReadRelocations(PeImage& pe, const Bytes& image, Directory dir) {
    uint64_t at = dir.rva;
    const uint64_t end = uint64_t{dir.rva} + dir.size;
    image.Need(dir.rva, dir.size);
    while (at + 8 <= end) {
        const uint32_t page = image.U32(at);
        const uint32_t block = image.U32(at + 4);
        if (block < 8 || at + block > end) image.Fail("a base relocation block overruns its table");
        for (uint64_t entry = at + 8; entry + 2 <= at + block; entry += 2) {
            const uint16_t word = image.U16(entry);
            const unsigned type = word >> 12;
            const uint64_t target = uint64_t{page} + (word & 0x0FFF);
            if (type == kRelocationAbsolute) continue;
            if (type != kRelocationHighLow)
                image.Fail("base relocation of type " + std::to_string(type) +
                           " (only 32-bit addresses are moved)");
            image.Need(target, 4);
            pe.relocations.push_back(static_cast<uint32_t>(target));
        }
        at += block;
    }
}

void ReadImports(PeImage& pe, const Bytes& image, Directory dir) {
    for (uint64_t at = dir.rva;; at += kImportDescriptorSize) {
        const uint32_t lookup = image.U32(at);
        const uint32_t module_name = image.U32(at + 12);
        const uint32_t iat = image.U32(at + 16);
        if (lookup == 0 && module_name == 0 && iat == 0) return;
        const std::string module = image.Name(module_name);
        // Without a lookup table the address table still holds the names before binding.
        const uint64_t names = lookup != 0 ? lookup : iat;
        for (uint64_t i = 0;; ++i) {
            const uint32_t entry = image.U32(names + 4 * i);
            if (entry == 0) break;
            PeImport import;
            import.module = module;
            import.iat_rva = static_cast<uint32_t>(iat + 4 * i);
            image.Need(import.iat_rva, 4);
            if ((entry & kOrdinalFlag) != 0)
                import.ordinal = entry & 0xFFFF;
            else
                import.name = image.Name(uint64_t{entry} + 2);  // after the 16-bit hint
            pe.imports.push_back(import);
        }
    }
}

void ReadExports(PeImage& pe, const Bytes& image, Directory dir) {
    image.Need(dir.rva, kExportDirectorySize);
    const uint32_t functions = image.U32(dir.rva + 20);
    const uint32_t names = image.U32(dir.rva + 24);
    const uint32_t function_table = image.U32(dir.rva + 28);
    const uint32_t name_table = image.U32(dir.rva + 32);
    const uint32_t ordinal_table = image.U32(dir.rva + 36);
    for (uint32_t i = 0; i < names; ++i) {
        PeExport e;
        e.name = image.Name(image.U32(uint64_t{name_table} + 4 * i));
        const uint16_t index = image.U16(uint64_t{ordinal_table} + 2 * i);
        if (index >= functions) image.Fail("export '" + e.name + "' has no address");
        e.rva = image.U32(uint64_t{function_table} + 4 * index);
        e.forwarded = e.rva >= dir.rva && e.rva < uint64_t{dir.rva} + dir.size;
        pe.exports.push_back(e);
    }
}

}  // namespace

PeImage PeImage::Read(const std::string& path) {
    std::string bytes;
    try {
        bytes = files::ReadBounded(path, kMaxFileSize, files::Kinds::RegularOrPipe);
    } catch (const files::FileError& e) {
        throw PeError(e.what());
    }
    return Parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), path);
}

PeImage PeImage::Parse(const std::vector<uint8_t>& file, const std::string& what) {
    const Bytes f(file, what, "its headers");
    if (file.size() < 2 || f.U16(0) != kDosMagic) f.Fail("not a PE image (no MZ header)");
    const uint32_t pe_at = f.U32(kDosNewHeaderOffset);
    if (f.U32(pe_at) != kPeSignature) f.Fail("not a PE image (no PE signature)");
    const uint64_t coff = uint64_t{pe_at} + 4;

    PeImage pe;
    pe.machine = f.U16(coff);
    if (pe.machine != kMachineI386)
        f.Fail("a PE image for machine " + Hex(pe.machine) + ", not for i386 (0x14c)");
    const uint16_t section_count = f.U16(coff + 2);
    const uint16_t optional_size = f.U16(coff + 16);
    pe.characteristics = f.U16(coff + 18);
    const uint64_t opt = coff + kFileHeaderSize;
    if (optional_size < kDataDirectoriesAt || f.U16(opt) != kPe32Magic)
        f.Fail("not a PE32 image (optional header)");
    pe.entry_point = f.U32(opt + 16);
    pe.image_base = f.U32(opt + 28);
    pe.section_alignment = f.U32(opt + 32);
    const uint32_t image_size = f.U32(opt + 56);
    const uint32_t headers_size = f.U32(opt + 60);
    pe.subsystem = f.U16(opt + 68);
    const uint32_t directory_count = f.U32(opt + 92);
    if (image_size == 0 || image_size > kMaxImageSize)
        f.Fail("an image size of " + Hex(image_size) + " bytes");
    if (headers_size > image_size) f.Fail("headers larger than the image");
    f.Need(0, headers_size);

    auto directory = [&](uint32_t index) {
        Directory d;
        if (index >= directory_count || kDataDirectoriesAt + 8 * (index + 1) > optional_size)
            return d;
        d.rva = f.U32(opt + kDataDirectoriesAt + 8 * index);
        d.size = f.U32(opt + kDataDirectoriesAt + 8 * index + 4);
        return d;
    };

    pe.image.assign(image_size, 0);
    std::copy_n(file.begin(), headers_size, pe.image.begin());
    const uint64_t sections_at = opt + optional_size;
    for (uint32_t i = 0; i < section_count; ++i) {
        const uint64_t h = sections_at + uint64_t{i} * kSectionHeaderSize;
        f.Need(h, kSectionHeaderSize);
        PeSection s;
        s.name.assign(reinterpret_cast<const char*>(&file[static_cast<size_t>(h)]), 8);
        s.name.resize(std::strlen(s.name.c_str()));
        s.virtual_size = f.U32(h + 8);
        s.virtual_address = f.U32(h + 12);
        const uint32_t raw_size = f.U32(h + 16);
        const uint32_t raw_at = f.U32(h + 20);
        s.characteristics = f.U32(h + 36);
        const uint64_t mapped = std::max(s.virtual_size, raw_size);
        if (s.virtual_address < headers_size || s.virtual_address + mapped > image_size)
            f.Fail("section " + s.name + " lies outside the image");
        // The file holds the initialised part; the rest of the section starts as zeros.
        const uint32_t copied = std::min(raw_size, s.virtual_size != 0 ? s.virtual_size : raw_size);
        if (copied > 0) {
            Bytes(file, what, ("section " + s.name).c_str()).Need(raw_at, copied);
            std::copy_n(file.data() + raw_at, copied, pe.image.data() + s.virtual_address);
        }
        pe.sections.push_back(s);
    }

    const Bytes image(pe.image, what, "its image");
    if (Directory d = directory(kRelocationDirectory); d.size != 0) ReadRelocations(pe, image, d);
    if (Directory d = directory(kImportDirectory); d.size != 0) ReadImports(pe, image, d);
    if (Directory d = directory(kExportDirectory); d.size != 0) ReadExports(pe, image, d);
    return pe;
}

const PeExport* PeImage::FindExport(const std::string& name) const {
    for (const PeExport& e : exports)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace loader
