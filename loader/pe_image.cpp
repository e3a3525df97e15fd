#include "loader/pe_image.h"

#include "files/bounded_read.h"
#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"

namespace loader {

namespace {

// The file is read whole: a DLL's file is no larger than its image, give or take its debug data.
constexpr size_t kMaxFileSize = size_t{64} << 20;

std::string_view View(const pe::Text& text) {
    return {text.bytes, text.length};
}

[[noreturn]] void Refuse(const std::string& what, const pe::Error& error) {
    char reason[pe::kMaxDescription];
    pe::Describe(error, reason, sizeof reason);
    throw PeError(what + ": " + reason);
}

std::string Label(const pe::SectionLabel& label) {
    // Borrows Describe's {s0} field, so a section is worded here just as in the reader's errors.
    pe::Error e;
    e.reason = "{s0}";
    e.section[0] = label;
    char text[64];
    pe::Describe(e, text, sizeof text);
    return text;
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

PeImage PeImage::Parse(std::vector<uint8_t> file, const std::string& what) {
    PeImage result;
    result.file = std::move(file);
    pe::Image& image = result.reader;
    if (pe::Error e = image.Open({result.file.data(), result.file.size()}); !e.ok())
        Refuse(what, e);
    if (pe::Error e = pe::CheckKernelImage(image); !e.ok()) Refuse(what, e);

    const pe::Headers& h = image.headers();
    result.machine = h.machine;
    result.characteristics = h.characteristics;
    result.subsystem = h.subsystem;
    result.entry_point = h.entry_point;
    result.image_base = h.image_base;
    result.section_alignment = h.section_alignment;
    for (uint32_t i = 0; i < h.section_count; ++i) {
        const pe::Section s = image.section(i);
        if (s.empty()) continue;
        result.sections.push_back(
            {s.label.name, Label(s.label), s.virtual_address, s.mapped_size, s.characteristics});
    }
    result.image.resize(h.image_size);
    image.CopyTo(result.image.data());
    uint32_t rva;
    for (pe::Relocations r = image.relocations(); r.Next(&rva);)
        result.relocations.push_back(rva);
    pe::Import import;
    for (pe::Imports i = image.imports(); i.Next(&import);)
        result.imports.push_back({View(import.module), View(import.name),
                                  import.by_ordinal ? import.ordinal : 0, import.iat_rva});
    pe::Export e;
    for (pe::Exports x = image.exports(); x.Next(&e);)
        result.exports.push_back({View(e.name), e.rva, e.forwarded});
    return result;
}

const PeExport* PeImage::FindExport(std::string_view name) const {
    // Returns the address of an element, good while exports is unchanged; of duplicate names the
    // first wins.
    for (const PeExport& e : exports)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace loader
