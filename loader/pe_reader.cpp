#include "loader/pe_reader.h"

namespace pe {

namespace {

constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x010B;
constexpr uint32_t kDosNewHeaderOffset = 0x3C;  // where the DOS stub keeps the PE header's offset
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kOptionalHeaderFixedSize = 96;  // up to the data directories
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kOrdinalFlag = 0x80000000;
constexpr unsigned kRelocationAbsolute = 0;  // padding inside a block
constexpr unsigned kRelocationHighLow = 3;   // a whole 32-bit address
constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kMinFileAlignment = 0x200;
constexpr uint32_t kMaxFileAlignment = 0x10000;
constexpr uint32_t kBytesPerEntry = 4;  // a lookup, address or name table's entry
// What an entry of a table takes of a well-made file at the least: its own table entries and
// its own name with its NUL (and an import's 16-bit hint). A file whose tables add up to more
// than its size reuses its bytes for many entries, which is how a small file asks for unbounded
// work; counting this way keeps the work within the file's size.
constexpr uint32_t kImportEntryCost = kBytesPerEntry;
constexpr uint32_t kImportNameCost = 2 + 1;  // the hint and the NUL
constexpr uint32_t kDescriptorCost = kImportDescriptorSize + 1;
constexpr uint32_t kExportEntryCost = 4 + 2 + 1;  // name and ordinal entries, and the NUL

const char* const kDirectoryNames[kDirectorySlots] = {"export",
                                                      "import",
                                                      "resource",
                                                      "exception",
                                                      "certificate",
                                                      "base relocation",
                                                      "debug",
                                                      "architecture",
                                                      "global pointer",
                                                      "TLS",
                                                      "load configuration",
                                                      "bound import",
                                                      "import address",
                                                      "delay-import",
                                                      "CLR runtime",
                                                      "reserved"};

Error Fail(const char* reason, uint32_t value0 = 0, uint32_t value1 = 0) {
    Error e;
    e.reason = reason;
    e.value[0] = value0;
    e.value[1] = value1;
    return e;
}

Error FailName(const char* reason, Text name, uint32_t value0 = 0, uint32_t value1 = 0) {
    Error e = Fail(reason, value0, value1);
    e.name[0] = name;
    return e;
}

Error FailSection(const char* reason, const SectionLabel& section, uint32_t value0 = 0,
                  uint32_t value1 = 0) {
    Error e = Fail(reason, value0, value1);
    e.section[0] = section;
    return e;
}

Text StaticText(const char* text) {
    Text t{text, 0};
    while (text[t.length] != 0)
        ++t.length;
    return t;
}

// Clears the lowest set bit and looks for a rest: 0x1000 & 0x0FFF is 0, while 0x1800 & 0x17FF
// leaves 0x1000. Zero is ruled out first, since it would pass that test and later be a divisor in
// the alignment checks.
bool PowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Takes at most four bytes, highest first, so it needs no alignment and does not depend on the
// host's byte order: 4D 5A gives 0x5A, then 0x5A4D.
uint32_t Little(const uint8_t* at, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = size; i > 0; --i)
        value = value << 8 | at[i - 1];
    return value;
}

// Reads from the file itself, for the headers.
bool FileRead(const Span& file, uint64_t at, uint32_t size, uint32_t* value) {
    // Subtracts instead of adding at + size, and only after at is known not to pass the end, so
    // neither step can wrap however large at is.
    if (at > file.size || file.size - at < size) return false;
    *value = Little(file.data + at, size);
    return true;
}

}  // namespace

// ---- the image ---------------------------------------------------------------------------------

Error Image::Open(Span file) {
    file_ = file;
    // A section remembered from an earlier Open would index a placement_ that no longer describes
    // this file.
    last_holder_ = kNowhere;
    Error e = CheckHeaders();
    if (e.ok()) e = CheckSections();
    if (e.ok()) e = CheckDirectories();
    if (e.ok()) e = CheckTables();
    return e;
}

Error Image::CheckHeaders() {
    static constexpr const char* kTruncated = "it ends inside its headers (truncated or damaged)";
    uint32_t word = 0;
    if (!FileRead(file_, 0, 2, &word) || word != kDosMagic)
        return Fail("not a PE image (no MZ header)");
    uint32_t pe_at = 0;
    if (!FileRead(file_, kDosNewHeaderOffset, 4, &pe_at)) return Fail(kTruncated);
    if (!FileRead(file_, pe_at, 4, &word)) return Fail(kTruncated);
    if (word != kPeSignature) return Fail("not a PE image (no PE signature)");

    // Widened to 64 bits before anything is added: pe_at is whatever 32-bit number the file holds,
    // and near 0xFFFFFFFF the later offsets would wrap to small ones that pass the bounds test.
    const uint64_t coff = uint64_t{pe_at} + 4;
    uint32_t machine, count, optional_size, characteristics;
    if (!FileRead(file_, coff, 2, &machine) || !FileRead(file_, coff + 2, 2, &count) ||
        !FileRead(file_, coff + 16, 2, &optional_size) ||
        !FileRead(file_, coff + 18, 2, &characteristics))
        return Fail(kTruncated);
    Headers& h = headers_;
    h.machine = static_cast<uint16_t>(machine);
    h.section_count = static_cast<uint16_t>(count);
    h.characteristics = static_cast<uint16_t>(characteristics);
    if (h.machine != Headers::kMachineI386)
        return Fail("a PE image for machine {x0}, not for i386 (0x14c)", h.machine);
    if (count > kMaxSections) return Fail("{d0} sections, more than the 96 a loader takes", count);

    optional_at_ = coff + kFileHeaderSize;
    optional_size_ = optional_size;
    const uint64_t opt = optional_at_;
    if (optional_size < kOptionalHeaderFixedSize) return Fail("not a PE32 image (optional header)");
    uint32_t magic, subsystem;
    if (!FileRead(file_, opt, 2, &magic) || !FileRead(file_, opt + 16, 4, &h.entry_point) ||
        !FileRead(file_, opt + 28, 4, &h.image_base) ||
        !FileRead(file_, opt + 32, 4, &h.section_alignment) ||
        !FileRead(file_, opt + 36, 4, &h.file_alignment) ||
        !FileRead(file_, opt + 56, 4, &h.image_size) ||
        !FileRead(file_, opt + 60, 4, &h.headers_size) ||
        !FileRead(file_, opt + 68, 2, &subsystem) ||
        !FileRead(file_, opt + 92, 4, &h.directory_count))
        return Fail(kTruncated);
    if (magic != kPe32Magic) return Fail("not a PE32 image (optional header)");
    h.subsystem = static_cast<uint16_t>(subsystem);

    if (h.image_size == 0 || h.image_size > kMaxImageSize)
        return Fail("an image size of {x0} bytes (0, or more than 64 MiB)", h.image_size);
    if (!PowerOfTwo(h.section_alignment) || h.section_alignment < kPage)
        return Fail("its section alignment {x0} is not a power of two of at least a page (0x1000)",
                    h.section_alignment);
    if (!PowerOfTwo(h.file_alignment) || h.file_alignment < kMinFileAlignment ||
        h.file_alignment > kMaxFileAlignment)
        return Fail("its file alignment {x0} is not a power of two from 0x200 to 0x10000",
                    h.file_alignment);
    if (h.file_alignment > h.section_alignment)
        return Fail("its file alignment {x0} is larger than its section alignment {x1}",
                    h.file_alignment, h.section_alignment);
    if (h.image_size % h.section_alignment != 0)
        return Fail("its image size {x0} is not a multiple of its section alignment {x1}",
                    h.image_size, h.section_alignment);
    if (h.headers_size > h.image_size)
        return Fail("its headers ({x0} bytes) are larger than the image ({x1} bytes)",
                    h.headers_size, h.image_size);
    // The section table starts after the optional header's declared size, whatever directories it
    // holds. With the PE header at 0x80 and an optional header of 0xE0 bytes it starts at 0x80 + 4
    // + 20 + 0xE0 = 0x178; three sections end at 0x1F0 and fit headers of 0x200 bytes, four would
    // end at 0x218 and are refused.
    sections_at_ = opt + optional_size;
    const uint64_t table_end = sections_at_ + uint64_t{count} * kSectionHeaderSize;
    if (h.headers_size < table_end)
        return Fail("its headers ({x0} bytes) end before its section table does ({x1})",
                    h.headers_size, static_cast<uint32_t>(table_end));
    if (h.headers_size > file_.size) return Fail(kTruncated);
    return {};
}

// Reads the header without a bounds check: CheckHeaders has placed the whole table inside
// headers_size, and that inside the file. The index must be below section_count.
Section Image::section(uint32_t index) const {
    Section s;
    const uint8_t* h = file_.data + sections_at_ + uint64_t{index} * kSectionHeaderSize;
    s.label.index = index;
    for (int i = 0; i < 8; ++i)
        s.label.name[i] = static_cast<char>(h[i]);
    s.label.name[8] = 0;
    s.virtual_size = Little(h + 8, 4);
    s.virtual_address = Little(h + 12, 4);
    s.raw_size = Little(h + 16, 4);
    s.raw_offset = Little(h + 20, 4);
    s.characteristics = Little(h + 36, 4);
    s.mapped_size = s.virtual_size != 0 ? s.virtual_size : s.raw_size;
    // Only the part of the raw data that is mapped counts. A VirtualSize of 0x1234 with 0x1400 raw
    // bytes takes 0x1234 from the file; one of 0x3000 with 0x200 raw bytes takes 0x200 and leaves
    // the rest zero.
    s.file_size = s.raw_size < s.mapped_size ? s.raw_size : s.mapped_size;
    return s;
}

Error Image::CheckSections() {
    const Headers& h = headers_;
    for (uint32_t i = 0; i < h.section_count; ++i) {
        const Section s = section(i);
        placement_[i] = {s.virtual_address, s.mapped_size, s.raw_offset, s.file_size};
        // An empty section still names an address, and a mapper that rounds it up to a page
        // must not reach past the image.
        const uint64_t extent = s.empty() ? 1 : s.mapped_size;
        if (s.virtual_address + extent > h.image_size)
            return FailSection("{s0} lies outside the image", s.label);
        if (s.empty()) continue;
        if (s.virtual_address % kPage != 0)
            return FailSection("{s0}: its VirtualAddress {x0} is not page-aligned", s.label,
                               s.virtual_address);
        if (s.virtual_address % h.section_alignment != 0)
            return FailSection(
                "{s0}: its VirtualAddress {x0} is not a multiple of the section alignment {x1}",
                s.label, s.virtual_address, h.section_alignment);
        if (s.virtual_address < h.headers_size)
            return FailSection("{s0} overlaps the headers", s.label);
        // Tests file_size, not raw_size: raw bytes beyond the mapped part are not used, so a file
        // cut short in that padding still passes.
        if (uint64_t{s.raw_offset} + s.file_size > file_.size)
            return FailSection("it ends inside {s0} (truncated or damaged)", s.label);
        for (uint32_t j = 0; j < i; ++j) {
            const Placement& other = placement_[j];
            if (other.mapped_size == 0) continue;
            // Both ranges are half-open, so sections that merely touch are allowed: 0x1000 to
            // 0x2000 followed by one at 0x2000. Without overlaps an RVA belongs to at most one
            // section, which is what lets Holder stop at the first match.
            if (s.virtual_address < uint64_t{other.virtual_address} + other.mapped_size &&
                other.virtual_address < uint64_t{s.virtual_address} + s.mapped_size) {
                Error e = FailSection("{s0} overlaps {s1}", s.label);
                e.section[1] = section(j).label;
                return e;
            }
        }
    }
    return {};
}

Directory Image::directory(uint32_t index) const {
    Directory d;
    // A slot exists only if the header's count covers it and the optional header is long enough to
    // hold it: 0xE0 bytes hold 96 + 8 * 16, so 16 slots, while 0x68 bytes hold slot 0 alone.
    // Otherwise the caller gets a default Directory.
    if (index >= headers_.directory_count ||
        kOptionalHeaderFixedSize + 8 * (uint64_t{index} + 1) > optional_size_)
        return d;
    const uint64_t at = optional_at_ + kOptionalHeaderFixedSize + 8 * index;
    // Inside the headers, which lie inside the file.
    d.rva = Little(file_.data + at, 4);
    d.size = Little(file_.data + at + 4, 4);
    return d;
}

Error Image::CheckDirectories() const {
    for (uint32_t i = 0; i < kDirectorySlots; ++i) {
        const Directory d = directory(i);
        if (d.size == 0) continue;
        const Text name = StaticText(kDirectoryNames[i]);
        // The certificate table is no part of the mapped image: it lies in the file.
        const uint64_t bound = i == kCertificateDirectory ? file_.size : headers_.image_size;
        if (uint64_t{d.rva} + d.size > bound)
            return FailName(i == kCertificateDirectory
                                ? "its {n0} table lies outside the file"
                                : "its {n0} directory lies outside the image",
                            name);
    }
    const Directory relocations = directory(kRelocationDirectory);
    if (relocations.size != 0) {
        // A section may be mapped far larger than its file data, so lying inside one does not
        // bound the table. The file's size does, and with it the number of two-byte entries
        // Relocations steps through.
        if (relocations.size > file_.size)
            return Fail("its base relocation table ({x0} bytes) is larger than the file",
                        relocations.size);
        // Relocations::Next ignores what Read returns because of this test: an offset below the
        // table's end then lies in that section.
        if (Holder(relocations.rva, relocations.size, false) < 0)
            return Fail("its base relocation table does not lie inside one section");
    }
    return {};
}

Error Image::CheckTables() const {
    uint32_t rva;
    Relocations relocations(*this);
    while (relocations.Next(&rva)) {
    }
    if (!relocations.error().ok()) return relocations.error();
    Import import;
    Imports imports(*this);
    while (imports.Next(&import)) {
    }
    if (!imports.error().ok()) return imports.error();
    Export e;
    Exports exports(*this);
    while (exports.Next(&e)) {
    }
    return exports.error();
}

// Finds the section, or the headers if allowed, that holds the whole range from rva to rva + size;
// a range that straddles two neighbouring sections is held by none. The sums are 64-bit, so an RVA
// near 4 GiB cannot wrap into range.
int32_t Image::Holder(uint64_t rva, uint64_t size, bool with_headers) const {
    auto holds = [&](int32_t i) {
        const Placement& p = placement_[i];
        return p.mapped_size != 0 && rva >= p.virtual_address &&
               rva + size <= uint64_t{p.virtual_address} + p.mapped_size;
    };
    // Table walks tend to stay in one section, so the last answer is tried first. Trying it before
    // the headers changes no result, since sections start at or after headers_size.
    if (last_holder_ >= 0 && holds(last_holder_)) return last_holder_;
    if (with_headers && rva + size <= headers_.headers_size) return kInHeaders;
    for (int32_t i = 0; i < headers_.section_count; ++i)
        if (holds(i)) return last_holder_ = i;
    return kNowhere;
}

bool Image::Read(uint64_t rva, uint32_t size, uint32_t* value) const {
    const int32_t holder = Holder(rva, size, true);
    if (holder == kNowhere) return false;
    if (holder == kInHeaders) {
        *value = Little(file_.data + rva, size);
        return true;
    }
    const Placement& p = placement_[holder];
    uint8_t bytes[4] = {};
    for (uint32_t i = 0; i < size && i < sizeof bytes; ++i) {
        const uint64_t offset = rva - p.virtual_address + i;
        if (offset < p.file_size) bytes[i] = file_.data[p.raw_offset + offset];
    }
    *value = Little(bytes, size);
    return true;
}

Image::NameResult Image::Name(uint64_t rva, Text* name) const {
    const int32_t holder = Holder(rva, 1, true);
    if (holder == kNowhere) return NameResult::kOutside;
    // The name's bytes in the file, then the zeros that end them where the file's part ends.
    uint64_t file_at, in_file, room;
    if (holder == kInHeaders) {
        file_at = rva;
        in_file = room = headers_.headers_size - rva;
    } else {
        const Placement& p = placement_[holder];
        const uint64_t offset = rva - p.virtual_address;
        file_at = p.raw_offset + offset;
        // in_file counts the bytes the file supplies from here, room those the section has. They
        // differ when the section ends in zero fill, and in_file is 0 when the name starts inside
        // that fill, which reads as an empty name.
        in_file = offset < p.file_size ? p.file_size - offset : 0;
        room = p.mapped_size - offset;
    }
    const char* bytes = reinterpret_cast<const char*>(file_.data + file_at);
    for (uint64_t i = 0; i < room; ++i) {
        // The end of the file's part is tested before the byte is read, so the scan does not run
        // into whatever follows in the file. Where there is no zero fill, a name that runs to the
        // section's last byte without a NUL is kOutside.
        if (i == in_file || bytes[i] == 0) {
            *name = {bytes, static_cast<uint32_t>(i)};
            return NameResult::kOk;
        }
        // Comes after the NUL test, so a name of exactly kMaxNameLength characters is taken and
        // one more is refused.
        if (i == kMaxNameLength) return NameResult::kTooLong;
    }
    return NameResult::kOutside;
}

// The caller supplies image_size bytes. Zeroing first gives the gaps between sections and the
// tails beyond file_size their contents; the section copies cannot overwrite the headers or each
// other, as CheckSections has ruled that out.
void Image::CopyTo(uint8_t* image) const {
    for (uint32_t i = 0; i < headers_.image_size; ++i)
        image[i] = 0;
    for (uint32_t i = 0; i < headers_.headers_size; ++i)
        image[i] = file_.data[i];
    for (uint32_t s = 0; s < headers_.section_count; ++s) {
        const Placement& p = placement_[s];
        for (uint32_t i = 0; i < p.file_size; ++i)
            image[p.virtual_address + i] = file_.data[p.raw_offset + i];
    }
}

bool Image::FindExport(const char* name, Export* out) const {
    Exports exports(*this);
    Export e;
    while (exports.Next(&e)) {
        // Compares a counted name with a NUL-terminated one, so both must end together: looking
        // for RUZIRU stops at i = 6 in the seven bytes of RUZIRU2 and does not match.
        uint32_t i = 0;
        while (i < e.name.length && name[i] != 0 && e.name.bytes[i] == name[i])
            ++i;
        if (i == e.name.length && name[i] == 0) {
            *out = e;
            return true;
        }
    }
    return false;
}

// ---- base relocations --------------------------------------------------------------------------

Relocations::Relocations(const Image& image) : image_(&image) {
    const Directory d = image.directory(kRelocationDirectory);
    // With both set to the table's start the block counts as used up, so the first Next reads a
    // block header. An empty directory gets end_ at the same place and ends at once without an
    // error.
    entry_ = block_end_ = d.rva;
    end_ = d.size == 0 ? d.rva : uint64_t{d.rva} + d.size;
}

// Each turn takes one entry of the current block or, when none is left, opens the next block. The
// output is written only when the result is true.
bool Relocations::Next(uint32_t* rva) {
    while (error_.ok()) {
        if (entry_ + 2 <= block_end_) {
            uint32_t word = 0;
            image_->Read(entry_, 2, &word);  // inside the table, which lies inside a section
            const uint64_t at = entry_;
            entry_ += 2;
            // The entry's high four bits are its type and the low twelve an offset in the block's
            // page: 0x3014 in the block for 0x1000 moves the address at 0x1014.
            const unsigned type = word >> 12;
            if (type == kRelocationAbsolute) continue;
            const uint64_t target = uint64_t{page_} + (word & 0x0FFF);
            if (type != kRelocationHighLow) {
                error_ = Fail(
                    "a base relocation of type {d0} at {x1} (only 32-bit addresses are "
                    "moved)",
                    type, static_cast<uint32_t>(at));
            } else if (image_->Holder(target, 4, false) < 0) {
                error_ = Fail("a base relocation at {x0} lies outside the image's sections",
                              static_cast<uint32_t>(target));
            } else {
                *rva = static_cast<uint32_t>(target);
                return true;
            }
            return false;
        }
        // A tail too short for a block header is padding.
        if (block_end_ + 8 > end_) return false;
        const uint64_t block = block_end_;
        uint32_t size = 0;
        image_->Read(block, 4, &page_);
        image_->Read(block + 4, 4, &size);
        // The size includes the 8-byte header, so 12 leaves room for two entries. Below 8 the next
        // block would start inside this header, and a size of 0 would open the same block for
        // ever.
        if (size < 8 || block + size > end_)
            error_ = Fail("a base relocation block at {x0} overruns its table",
                          static_cast<uint32_t>(block));
        entry_ = block + 8;
        block_end_ = block + size;
    }
    return false;
}

// ---- imports -----------------------------------------------------------------------------------

Imports::Imports(const Image& image) : image_(&image) {
    const Directory d = image.directory(kImportDirectory);
    // The directory's size only tells whether there are imports; the list itself ends at a
    // descriptor whose three fields read here are zero.
    done_ = d.size == 0;
    descriptor_at_ = d.rva;
    budget_ = image.file_.size;
}

// Opens the descriptor at descriptor_at_ and readies its function list. False means either the end
// of the list (done_ set) or a failure (error_ set), and Next stops on both.
bool Imports::StartDescriptor() {
    uint32_t lookup, module_name, iat;
    if (!image_->U32(descriptor_at_, &lookup) || !image_->U32(descriptor_at_ + 12, &module_name) ||
        !image_->U32(descriptor_at_ + 16, &iat)) {
        error_ = Fail("import descriptor {d0} lies outside the image", descriptor_);
        return false;
    }
    if (lookup == 0 && module_name == 0 && iat == 0) {
        done_ = true;
        return false;
    }
    switch (image_->Name(module_name, &module_)) {
        case Image::NameResult::kOutside:
            error_ = Fail("the module name of import descriptor {d0} lies outside the image",
                          descriptor_);
            return false;
        case Image::NameResult::kTooLong:
            error_ = Fail("the module name of import descriptor {d0} is longer than 256 characters",
                          descriptor_);
            return false;
        case Image::NameResult::kOk:
            break;
    }
    if (module_.length == 0) {
        error_ = Fail("import descriptor {d0} names no module (an empty name)", descriptor_);
        return false;
    }
    // Charged for each descriptor even if several share one name, so pointing many at the same
    // bytes runs out: a ten-letter module name costs 20 + 1 + 10 = 31 each time.
    if (!Spend(kDescriptorCost + uint64_t{module_.length})) return false;
    // Without a lookup table the address table holds the names until the loader binds them.
    names_ = lookup != 0 ? lookup : iat;
    iat_ = iat;
    index_ = 0;
    in_list_ = true;
    return true;
}

bool Imports::Spend(uint64_t bytes) {
    // Compared before subtracting, as the unsigned budget would otherwise wrap to a huge one.
    // Using it up exactly is allowed.
    if (bytes <= budget_) {
        budget_ -= bytes;
        return true;
    }
    error_ = Fail("its import tables take more room than the file has");
    return false;
}

bool Imports::Next(Import* import) {
    while (!done_ && error_.ok()) {
        if (!in_list_) {
            if (!StartDescriptor()) return false;
            continue;
        }
        uint32_t entry;
        if (!image_->U32(names_ + uint64_t{kBytesPerEntry} * index_, &entry)) {
            error_ = FailName("the function list of '{n0}' lies outside the image", module_);
            return false;
        }
        if (entry == 0) {
            in_list_ = false;
            descriptor_at_ += kImportDescriptorSize;
            ++descriptor_;
            continue;
        }
        if (!Spend(kImportEntryCost)) return false;
        Import result;
        result.module = module_;
        result.descriptor = descriptor_;
        result.index = index_;
        const uint64_t slot = iat_ + uint64_t{kBytesPerEntry} * index_;
        // The slot is written when the image is bound, so its four bytes must lie in one section
        // and the headers are not accepted.
        if (image_->Holder(slot, 4, false) < 0) {
            error_ = FailName(
                "the address slot of import {d0} from '{n0}' lies outside the "
                "image's sections",
                module_, index_);
            return false;
        }
        result.iat_rva = static_cast<uint32_t>(slot);
        // With the top bit set the low 16 bits are the ordinal, so 0x80000011 is ordinal 17;
        // otherwise the entry is the RVA of a hint followed by the name.
        if ((entry & kOrdinalFlag) != 0) {
            result.by_ordinal = true;
            result.ordinal = entry & 0xFFFF;
        } else {
            const char* problem = nullptr;
            switch (image_->Name(uint64_t{entry} + 2, &result.name)) {  // after the 16-bit hint
                case Image::NameResult::kOutside:
                    problem = "the name of import {d0} from '{n0}' lies outside the image";
                    break;
                case Image::NameResult::kTooLong:
                    problem = "the name of import {d0} from '{n0}' is longer than 256 characters";
                    break;
                case Image::NameResult::kOk:
                    if (result.name.length == 0)
                        problem = "import {d0} from '{n0}' has an empty name";
                    break;
            }
            if (problem != nullptr) {
                error_ = FailName(problem, module_, index_);
                return false;
            }
            if (!Spend(kImportNameCost + uint64_t{result.name.length})) return false;
        }
        ++index_;
        *import = result;
        return true;
    }
    return false;
}

// ---- exports -----------------------------------------------------------------------------------

Exports::Exports(const Image& image) : image_(&image) {
    directory_ = image.directory(kExportDirectory);
    if (directory_.size == 0) return;
    const uint64_t at = directory_.rva;
    if (image.Holder(at, kExportDirectorySize, false) < 0 || !image.U32(at + 20, &functions_) ||
        !image.U32(at + 24, &names_) || !image.U32(at + 28, &function_table_) ||
        !image.U32(at + 32, &name_table_) || !image.U32(at + 36, &ordinal_table_)) {
        error_ = Fail("its export directory lies outside the image's sections");
        names_ = 0;
        return;
    }
    budget_ = image.file_.size;
    // Refuses an impossible count before any name is read: at 7 bytes each, a file of 4096 bytes
    // has room for 585 names at the most.
    if (uint64_t{names_} * kExportEntryCost > budget_) {
        error_ =
            Fail("its export directory lists {d0} names, more than the file has room for", names_);
        names_ = 0;
    }
}

bool Exports::Next(Export* e) {
    if (!error_.ok() || index_ >= names_) return false;
    uint32_t name_rva, ordinal;
    if (!image_->U32(name_table_ + uint64_t{4} * index_, &name_rva)) {
        error_ = Fail("its export name table lies outside the image");
        return false;
    }
    // The ordinal table holds 16-bit indices into the address table, not biased ordinals, so the
    // value is used below without adding or subtracting a base.
    if (!image_->Read(ordinal_table_ + uint64_t{2} * index_, 2, &ordinal)) {
        error_ = Fail("its export ordinal table lies outside the image");
        return false;
    }
    Export result;
    switch (image_->Name(name_rva, &result.name)) {
        case Image::NameResult::kOutside:
            error_ = Fail("the name of export {d0} lies outside the image", index_);
            return false;
        case Image::NameResult::kTooLong:
            error_ = Fail("the name of export {d0} is longer than 256 characters", index_);
            return false;
        case Image::NameResult::kOk:
            break;
    }
    const uint64_t cost = kExportEntryCost + uint64_t{result.name.length};
    if (cost > budget_) {
        error_ = Fail("its export names take more room than the file has");
        return false;
    }
    budget_ -= cost;
    if (ordinal >= functions_) {
        error_ = FailName("export '{n0}' has no address", result.name);
        return false;
    }
    if (!image_->U32(function_table_ + uint64_t{4} * ordinal, &result.rva)) {
        error_ = Fail("its export address table lies outside the image");
        return false;
    }
    // An address inside the export directory is the PE convention for a forwarder. With the
    // directory at 0x5000 and 0x100 bytes long, 0x5080 is forwarded and 0x5100 is not.
    result.forwarded =
        result.rva >= directory_.rva && result.rva < uint64_t{directory_.rva} + directory_.size;
    // An address of 0, or another one in the headers, is refused here, since only sections count.
    if (!result.forwarded && image_->Holder(result.rva, 1, false) < 0) {
        error_ = FailName("export '{n0}' lies outside the image's sections", result.name);
        return false;
    }
    ++index_;
    *e = result;
    return true;
}

}  // namespace pe
