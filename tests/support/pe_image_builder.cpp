#include "pe_image_builder.h"

#include <algorithm>
#include <stdexcept>

namespace pe_fixture {

namespace {

constexpr uint32_t kPeAt = 0x80;
constexpr uint32_t kOptionalSize = 96 + 16 * 8;

uint32_t RoundUp(uint32_t value, uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

void Put16(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    Put16(bytes, at, static_cast<uint16_t>(value));
    Put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

void PutText(std::vector<uint8_t>& bytes, uint32_t at, const std::string& text) {
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1);
    std::copy(text.begin(), text.end(), bytes.begin() + at);
    bytes[at + text.size()] = 0;
}

SectionSpec& ImageSpec::section(const std::string& name) {
    for (SectionSpec& s : sections)
        if (s.name == name) return s;
    throw std::logic_error("no section " + name);
}

std::vector<uint8_t> Build(const ImageSpec& spec) {
    std::vector<uint8_t> file(spec.headers_size);
    Put16(file, 0, 0x5A4D);
    Put32(file, 0x3C, kPeAt);
    Put32(file, kPeAt, 0x00004550);
    const uint32_t coff = kPeAt + 4;
    Put16(file, coff, spec.machine);
    Put16(file, coff + 2, spec.section_count.value_or(static_cast<uint16_t>(spec.sections.size())));
    Put16(file, coff + 16, kOptionalSize);
    Put16(file, coff + 18, spec.characteristics);
    const uint32_t opt = coff + 20;
    uint32_t image_size = spec.image_size;
    if (image_size == 0)
        for (const SectionSpec& s : spec.sections)
            image_size = std::max(image_size,
                                  RoundUp(s.virtual_address + std::max<uint32_t>(s.virtual_size, 1),
                                          spec.section_alignment));
    Put16(file, opt, 0x010B);
    Put32(file, opt + 16, spec.entry_point);
    Put32(file, opt + 28, spec.image_base);
    Put32(file, opt + 32, spec.section_alignment);
    Put32(file, opt + 36, spec.file_alignment);
    Put32(file, opt + 56, image_size);
    Put32(file, opt + 60, spec.headers_size);
    Put16(file, opt + 68, spec.subsystem);
    Put32(file, opt + 92, spec.directory_count);
    for (uint32_t i = 0; i < 16; ++i) {
        Put32(file, opt + 96 + 8 * i, spec.directories[i].rva);
        Put32(file, opt + 100 + 8 * i, spec.directories[i].size);
    }

    uint32_t header = opt + kOptionalSize;
    uint32_t raw =
        RoundUp(std::max<uint32_t>(spec.headers_size, header + 40 * spec.sections.size()),
                spec.file_alignment);
    std::vector<std::pair<uint32_t, const SectionSpec*>> placed;
    for (const SectionSpec& s : spec.sections) {
        for (size_t i = 0; i < 8; ++i)
            Put16(file, header + static_cast<uint32_t>(i), 0);  // the name field, zeroed
        std::copy_n(s.name.begin(), std::min<size_t>(s.name.size(), 8), file.begin() + header);
        const uint32_t raw_size =
            RoundUp(static_cast<uint32_t>(s.data.size()), spec.file_alignment);
        const uint32_t raw_at = s.data.empty() ? 0 : raw;
        Put32(file, header + 8, s.virtual_size);
        Put32(file, header + 12, s.virtual_address);
        Put32(file, header + 16, s.raw_size.value_or(raw_size));
        Put32(file, header + 20, s.raw_offset.value_or(raw_at));
        Put32(file, header + 36, s.characteristics);
        if (!s.data.empty()) placed.emplace_back(raw_at, &s);
        raw += raw_size;
        header += 40;
    }
    file.resize(std::max<size_t>(file.size(), raw));
    for (const auto& [at, s] : placed)
        std::copy(s->data.begin(), s->data.end(), file.begin() + at);
    return file;
}

ImageSpec KernelDll() {
    ImageSpec spec;
    const uint32_t base = spec.image_base;

    std::vector<uint8_t> text = {0xA1, 0, 0, 0, 0, 0xC2, 0x10, 0x00};  // mov eax, [abs]; ret 16
    Put32(text, kRelocatedRva - 0x1000, base + kValueRva);

    std::vector<uint8_t> rdata;
    const auto at = [](uint32_t rva) { return rva - 0x2000; };
    // The export directory: one function, one name.
    Put32(rdata, at(kExportsRva + 12), 0x2034);  // the DLL's own name
    Put32(rdata, at(kExportsRva + 16), 1);       // ordinal base
    Put32(rdata, at(kExportsRva + 20), 1);       // functions
    Put32(rdata, at(kExportsRva + 24), 1);       // names
    Put32(rdata, at(kExportsRva + 28), 0x2028);
    Put32(rdata, at(kExportsRva + 32), 0x202C);
    Put32(rdata, at(kExportsRva + 36), 0x2030);
    Put32(rdata, at(0x2028), kEntryRva);
    Put32(rdata, at(0x202C), 0x2040);
    Put16(rdata, at(0x2030), 0);
    PutText(rdata, at(0x2034), "fixture.dll");
    PutText(rdata, at(0x2040), "RUZIRU2");
    // One import descriptor and its end, the lookup and address tables, the names.
    Put32(rdata, at(kImportsRva), 0x2140);
    Put32(rdata, at(kImportsRva + 12), 0x2180);
    Put32(rdata, at(kImportsRva + 16), kFirstIatRva);
    Put32(rdata, at(kImportsRva + 20 + 16), 0);
    for (uint32_t table : {0x2140u, kFirstIatRva}) {
        Put32(rdata, at(table), 0x21A0);
        Put32(rdata, at(table + 4), 0x21C0);
        Put32(rdata, at(table + 8), 0);
    }
    PutText(rdata, at(0x2180), "win32k.sys");
    PutText(rdata, at(0x21A2), "EngDeviceIoControl");
    PutText(rdata, at(0x21C2), "EngMultiByteToUnicodeN");

    std::vector<uint8_t> data;
    Put32(data, 0, 0x1000);

    std::vector<uint8_t> reloc;
    Put32(reloc, 0, 0x1000);                             // the page
    Put32(reloc, 4, 12);                                 // the block's size
    Put16(reloc, 8, 0x3000 | (kRelocatedRva - 0x1000));  // 32-bit address
    Put16(reloc, 10, 0);                                 // padding

    spec.sections = {
        {".text", 0x1000, static_cast<uint32_t>(text.size()), text, kCode, {}, {}},
        {".rdata", 0x2000, static_cast<uint32_t>(rdata.size()), rdata, kReadOnly, {}, {}},
        {".data", 0x3000, 0x10, data, kReadWrite, {}, {}},
        {".bss", 0x4000, 0x40, {}, kZeroed, {}, {}},
        {".reloc", 0x5000, static_cast<uint32_t>(reloc.size()), reloc, kDiscardable, {}, {}},
    };
    spec.directories[0] = {kExportsRva, 0x50};
    spec.directories[1] = {kImportsRva, 40};
    spec.directories[5] = {0x5000, 12};
    spec.directories[12] = {kFirstIatRva, 12};
    return spec;
}

}  // namespace pe_fixture
