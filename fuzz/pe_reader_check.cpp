/*
 * Opens the bytes as a PE image and returns at the first broken rule. A refused input only has its
 * error sentence checked; an accepted one has its relocations, imports and exports walked in turn,
 * then its copied headers compared and the kernel-mode rules applied. Each walk's error is read
 * after its loop, because Next returning false may mean a failure as well as the end.
 */
#include "fuzz/pe_reader_check.h"

#include <vector>

#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"

namespace fuzz {

namespace {

std::string Sentence(const pe::Error& error) {
    char text[pe::kMaxDescription];
    const size_t length = pe::Describe(error, text, sizeof text);
    return std::string(text, length);
}

// Whether every field of the sentence is filled in: with the names from the file taken out,
// no brace is left.
bool Filled(pe::Error error) {
    // The error is a by-value copy, so blanking its names leaves the caller's intact for the
    // message it reports.
    for (pe::Text& name : error.name)
        name = {};
    for (pe::SectionLabel& label : error.section)
        label.name[0] = 0;
    const std::string sentence = Sentence(error);
    return !sentence.empty() && sentence.find('{') == std::string::npos;
}

// Whether [rva, rva + size) lies in one section that occupies memory.
bool InSection(const pe::Image& image, uint64_t rva, uint64_t size) {
    for (uint32_t i = 0; i < image.headers().section_count; ++i) {
        const pe::Section s = image.section(i);
        // Sums are 64-bit, so they cannot wrap near 4 GiB. A section at 0x1000 with 0x200 mapped
        // bytes takes four bytes at 0x11FC but not at 0x11FD.
        if (!s.empty() && rva >= s.virtual_address &&
            rva + size <= uint64_t{s.virtual_address} + s.mapped_size)
            return true;
    }
    return false;
}

}  // namespace

std::string CheckPeReaderInput(const uint8_t* data, size_t size) {
    pe::Image image;
    const pe::Error opened = image.Open({data, size});
    if (!opened.ok()) {
        if (!Filled(opened)) return "a refusal with a field left: " + Sentence(opened);
        return "";
    }
    const pe::Headers& h = image.headers();
    if (h.image_size == 0 || h.image_size > pe::Image::kMaxImageSize)
        return "an image size it should have refused";
    if (h.headers_size > size) return "headers beyond the file";

    size_t entries = 0;
    uint32_t rva;
    pe::Relocations relocations = image.relocations();
    while (relocations.Next(&rva))
        if (!InSection(image, rva, 4)) return "a relocation outside the sections";
    if (!relocations.error().ok())
        return "relocations fail after Open: " + Sentence(relocations.error());

    pe::Import import;
    pe::Imports imports = image.imports();
    while (imports.Next(&import)) {
        if (!InSection(image, import.iat_rva, 4)) return "an import slot outside the sections";
        if (import.module.length == 0) return "an import from a module with no name";
        // A 100-byte file allows 25 imports and fails on the 26th, which also ends a walk that
        // would never finish.
        if (++entries > size / 4) return "more imports than the file has room for";
    }
    if (!imports.error().ok()) return "imports fail after Open: " + Sentence(imports.error());

    const pe::Directory exports_at = image.directory(pe::kExportDirectory);
    pe::Export e;
    pe::Exports exports = image.exports();
    entries = 0;
    while (exports.Next(&e)) {
        // An address inside the export directory marks a forwarder: with the directory at 0x2000
        // and size 0x100, 0x20FF is forwarded and 0x2100 is not.
        const bool in_directory =
            e.rva >= exports_at.rva && e.rva < uint64_t{exports_at.rva} + exports_at.size;
        if (e.forwarded != in_directory) return "an export forwarded wrongly";
        if (!e.forwarded && !InSection(image, e.rva, 1)) return "an export outside the sections";
        if (++entries > size / 4) return "more exports than the file has room for";
        const std::string name(e.name.bytes, e.name.length);
        pe::Export found;
        // A name holding a NUL would be cut short by c_str(), so its lookup is skipped.
        if (name.find('\0') == std::string::npos &&
            (!image.FindExport(name.c_str(), &found) || found.name.length != e.name.length))
            return "an export the lookup does not find: " + name;
    }
    if (!exports.error().ok()) return "exports fail after Open: " + Sentence(exports.error());

    // Mapped when small: a run's memory stays that of a few images at once.
    if (h.image_size <= (4u << 20)) {
        // The 0xCC filler exposes header bytes CopyTo left unwritten, unless the file holds 0xCC
        // there too.
        std::vector<uint8_t> mapped(h.image_size, 0xCC);
        image.CopyTo(mapped.data());
        for (uint32_t i = 0; i < h.headers_size; ++i)
            if (mapped[i] != data[i]) return "the headers copied wrongly";
    }
    // Breaking the kernel rules is a valid outcome; only an incomplete sentence fails.
    const pe::Error rules = pe::CheckKernelImage(image);
    if (!rules.ok() && !Filled(rules))
        return "a kernel-mode refusal with a field left: " + Sentence(rules);
    return "";
}

}  // namespace fuzz
