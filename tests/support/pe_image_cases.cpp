/*
 * Produces PE images that are damaged or odd in one respect, and pairs each with the sentence
 * expected for it. A case works in two stages: change alters the spec while sizes and addresses
 * are still fields, then Build lays it out and edit alters the finished bytes. The cases lean on
 * the layout of KernelDll(), with .text at 0x1000, .rdata at 0x2000, .reloc at 0x5000 and an image
 * of 0x6000 bytes. Their fixed addresses and expected sentences must follow if that layout moves.
 */
#include "pe_image_cases.h"

#include <string>

#include "loader/pe_reader.h"

namespace pe_fixture {

namespace {

using Bytes = std::vector<uint8_t>;

// The .rdata section's bytes, to change a table in place.
Bytes& Rdata(ImageSpec& spec) {
    // This is a reference into the spec itself, so what is written through it ends up in the built
    // file.
    return spec.section(".rdata").data;
}
// Turns an RVA into an index into the .rdata bytes, which start at RVA 0x2000: At(0x2180) is
// 0x180. An RVA below 0x2000 would wrap round to a huge index.
constexpr uint32_t At(uint32_t rva) {
    return rva - 0x2000;
}

// A name of 257 characters at rva in .rdata.
void PutLongName(ImageSpec& spec, uint32_t rva) {
    // 257 is one more than the 256 characters the expected sentences allow, so this is the
    // shortest name that is too long.
    PutText(Rdata(spec), At(rva), std::string(257, 'A'));
    // Taken after the text is written, because the size must cover the name; otherwise the name
    // could be refused for where it lies and not for its length.
    spec.section(".rdata").virtual_size = static_cast<uint32_t>(Rdata(spec).size());
}

}  // namespace

// Each call starts from a fresh KernelDll(), so no case sees another's changes and the same case
// can be built again.
std::vector<uint8_t> ImageCase::File() const {
    ImageSpec spec = KernelDll();
    // Either function may be left as {} in the table, and calling an empty std::function would
    // throw std::bad_function_call.
    if (change) change(spec);
    Bytes file = Build(spec);
    // Cuts and overwritten signatures have to come after Build, since they act on offsets in the
    // finished file.
    if (edit) edit(file);
    return file;
}

// The table is built on the first call and kept until the program ends, so callers may hold on to
// the reference and to the cases in it.
const std::vector<ImageCase>& ImageCases() {
    static const std::vector<ImageCase> cases = {
        // The headers.
        {"empty file", {}, [](Bytes& f) { f.clear(); }, "not a PE image (no MZ header)"},
        {"cut in the headers",
         {},
         [](Bytes& f) { f.resize(0x90); },
         "it ends inside its headers (truncated or damaged)"},
        {"no PE signature",
         {},
         [](Bytes& f) { f[0x81] = 'X'; },
         "not a PE image (no PE signature)"},
        {"for x86-64",
         [](ImageSpec& s) { s.machine = 0x8664; },
         {},
         "a PE image for machine 0x8664, not for i386 (0x14c)"},
        {"65535 section headers",
         [](ImageSpec& s) { s.section_count = 65535; },
         {},
         "65535 sections, more than the 96 a loader takes"},
        {"97 section headers",
         [](ImageSpec& s) { s.section_count = 97; },
         {},
         "97 sections, more than the 96 a loader takes"},
        {"image of 80 MiB",
         [](ImageSpec& s) { s.image_size = 0x5000000; },
         {},
         "an image size of 0x5000000 bytes (0, or more than 64 MiB)"},
        {"section alignment 0x3000",
         [](ImageSpec& s) { s.section_alignment = 0x3000; },
         {},
         "its section alignment 0x3000 is not a power of two of at least a page (0x1000)"},
        {"section alignment 0x200",
         [](ImageSpec& s) { s.section_alignment = 0x200; },
         {},
         "its section alignment 0x200 is not a power of two of at least a page (0x1000)"},
        {"file alignment 3",
         [](ImageSpec& s) { s.file_alignment = 3; },
         {},
         "its file alignment 0x3 is not a power of two from 0x200 to 0x10000"},
        {"file alignment above the section alignment",
         [](ImageSpec& s) {
             // The header size and the addresses move along with the alignment, so that the
             // comparison of the two alignments is what refuses the image.
             s.file_alignment = 0x2000;
             s.headers_size = 0x2000;
             // Headers of 0x2000 bytes would cover .text at 0x1000; moved up by 0x2000, it starts
             // at 0x3000, clear of them.
             for (auto& section : s.sections)
                 section.virtual_address += 0x2000;
             // Directory 0 is the export directory, which has to move with the section that holds
             // it.
             s.directories[0].rva += 0x2000;
         },
         {},
         "its file alignment 0x2000 is larger than its section alignment 0x1000"},
        {"image size not a multiple of the alignment",
         [](ImageSpec& s) { s.image_size = 0x6800; },
         {},
         "its image size 0x6800 is not a multiple of its section alignment 0x1000"},
        {"headers larger than the image",
         [](ImageSpec& s) { s.headers_size = 0x7000; },
         {},
         "its headers (0x7000 bytes) are larger than the image (0x6000 bytes)"},
        {"headers smaller than the section table",
         [](ImageSpec& s) { s.headers_size = 0x200; },
         {},
         "its headers (0x200 bytes) end before its section table does (0x240)"},

        // The sections.
        {"a section past the image's end",
         [](ImageSpec& s) {
             // The size is pinned so that the image still ends at 0x6000 when .reloc grows. The
             // section starts at 0x5000, so 0x1001 bytes take it to 0x6001, one byte too far.
             s.image_size = 0x6000;
             s.section(".reloc").virtual_size = 0x1001;
         },
         {},
         "section 4 (.reloc) lies outside the image"},
        {"an empty section at the image's end",
         [](ImageSpec& s) {
             s.image_size = 0x6000;
             // The section has no bytes, but its start equals the image size, and that alone is
             // refused. Being empty does not excuse an address outside the image.
             s.sections.push_back({"", 0x6000, 0, {}, pe_fixture::kCode, {}, {}});
         },
         {},
         "section 5 (no name) lies outside the image"},
        {"an empty section inside the image, skipped",
         [](ImageSpec& s) {
             // The address is that of .text and the flags include both write and execute. Either
             // would be refused in a section with content, so this case shows that an empty one
             // inside the image is passed over.
             s.sections.push_back({".empty", 0x1000, 0, {}, 0xE0000020, {}, {}});
         },
         {},
         ""},
        {"an address not page-aligned",
         [](ImageSpec& s) { s.section(".data").virtual_address = 0x3010; },
         {},
         "section 2 (.data): its VirtualAddress 0x3010 is not page-aligned"},
        {"an address off the section alignment",
         [](ImageSpec& s) {
             s.section_alignment = 0x2000;
             // 0x6000 is three times 0x2000, so the image size passes its own alignment check and
             // .text at 0x1000 is the first thing found wrong.
             s.image_size = 0x6000;
         },
         {},
         "section 0 (.text): its VirtualAddress 0x1000 is not a multiple of the section alignment "
         "0x2000"},
        {"a section over the headers",
         [](ImageSpec& s) { s.section(".text").virtual_address = 0; },
         {},
         "section 0 (.text) overlaps the headers"},
        {"raw data past the file's end",
         [](ImageSpec& s) { s.section(".data").raw_offset = 0x100000; },
         {},
         "it ends inside section 2 (.data) (truncated or damaged)"},
        {"cut in a section",
         {},
         [](Bytes& f) { f.resize(f.size() - 0x1F8); },
         "it ends inside section 4 (.reloc) (truncated or damaged)"},
        {"overlapping sections",
         [](ImageSpec& s) { s.section(".data").virtual_address = 0x2000; },
         {},
         "section 2 (.data) overlaps section 1 (.rdata)"},
        {"overlapping sections, one with no name",
         [](ImageSpec& s) {
             s.section(".data").virtual_address = 0x2000;
             // The rename comes last because section(".data") finds the section by its name.
             s.section(".data").name = "";
         },
         {},
         "section 2 (no name) overlaps section 1 (.rdata)"},
        {"a section name of control characters",
         [](ImageSpec& s) {
             s.section(".data").virtual_address = 0x2000;
             // The name starts with an escape character, which a terminal would act on. The
             // expected sentence spells it out as the four visible characters \x1b.
             s.section(".data").name = "\x1b[2J";
         },
         {},
         "section 2 (\\x1b[2J) overlaps section 1 (.rdata)"},
        {"a writable and executable section",
         [](ImageSpec& s) { s.section(".text").characteristics |= pe::Section::kWrite; },
         {},
         "section 0 (.text) is writable and executable"},

        // The directories.
        {"a delay-import directory outside the image",
         [](ImageSpec& s) {
             // 0x7000 is past the image's end at 0x6000.
             s.directories[13] = {0x7000, 0x40};
         },
         {},
         "its delay-import directory lies outside the image"},
        {"a TLS directory",
         [](ImageSpec& s) {
             // The range lies at the start of .rdata, inside the image, so it is the presence of
             // the directory that is refused and not its place.
             s.directories[9] = {0x2000, 0x18};
         },
         {},
         "it has a TLS directory, whose callbacks this loader would not run"},

        // The base relocations.
        {"a relocation of another type",
         [](ImageSpec& s) { Put16(s.section(".reloc").data, 8, 0xA001); },
         {},
         "a base relocation of type 10 at 0x5008 (only 32-bit addresses are moved)"},
        {"a relocation outside the sections",
         [](ImageSpec& s) {
             // The first word of a relocation block is its page, and its entries start at byte 8.
             // An entry holds the type in its top four bits and the offset in the low twelve:
             // 0x3100 is type 3 at offset 0x100, which gives 0x4000 + 0x100 = 0x4100. The type is
             // the accepted one, so only the address is at fault.
             Put32(s.section(".reloc").data, 0, 0x4000);
             Put16(s.section(".reloc").data, 8, 0x3100);
         },
         {},
         "a base relocation at 0x4100 lies outside the image's sections"},
        {"a relocation block overrunning its table",
         [](ImageSpec& s) { Put32(s.section(".reloc").data, 4, 0x100); },
         {},
         "a base relocation block at 0x5000 overruns its table"},
        {"a relocation table larger than the file",
         [](ImageSpec& s) {
             // Section and directory grow together, so that the table does not overrun its section
             // and its size is left to be measured against the file.
             s.section(".reloc").virtual_size = 0x100000;
             s.directories[5].size = 0x100000;
         },
         {},
         "its base relocation table (0x100000 bytes) is larger than the file"},
        {"no relocations and the stripped flag clear: nothing to move",
         [](ImageSpec& s) {
             // The last section is .reloc. Its directory entry is cleared too, or it would still
             // point at a table that is gone.
             s.sections.pop_back();
             s.directories[5] = {};
         },
         {},
         ""},
        {"relocations stripped",
         [](ImageSpec& s) { s.characteristics |= 1; },
         {},
         "its base relocations are stripped, so it cannot be moved from its preferred base"},

        // The imports.
        {"an empty module name",
         [](ImageSpec& s) { Rdata(s)[At(0x2180)] = 0; },
         {},
         "import descriptor 0 names no module (an empty name)"},
        {"a long module name",
         [](ImageSpec& s) {
             PutLongName(s, 0x2300);
             // The name's RVA is at byte 12 of an import descriptor, so descriptor 0 now points at
             // the long name.
             Put32(Rdata(s), At(pe_fixture::kImportsRva + 12), 0x2300);
         },
         {},
         "the module name of import descriptor 0 is longer than 256 characters"},
        {"a long import name",
         [](ImageSpec& s) {
             // An import's name follows a two-byte hint. The entry written below points at the
             // hint, 0x2300, so the text itself starts at 0x2302.
             PutLongName(s, 0x2302);
             // Lookup entries are four bytes each: import 0 has the one at 0x2140, import 1 this
             // one.
             Put32(Rdata(s), At(0x2144), 0x2300);
         },
         {},
         "the name of import 1 from 'win32k.sys' is longer than 256 characters"},
        {"an import name outside the image",
         [](ImageSpec& s) { Put32(Rdata(s), At(0x2140), 0x9000); },
         {},
         "the name of import 0 from 'win32k.sys' lies outside the image"},
        {"an empty import name",
         [](ImageSpec& s) { Rdata(s)[At(0x21A2)] = 0; },
         {},
         "import 0 from 'win32k.sys' has an empty name"},
        {"an address slot outside the sections",
         [](ImageSpec& s) { Put32(Rdata(s), At(pe_fixture::kImportsRva + 16), 0x4800); },
         {},
         "the address slot of import 0 from 'win32k.sys' lies outside the image's sections"},
        {"an import descriptor outside the image",
         [](ImageSpec& s) {
             // 40 bytes are room for two 20-byte descriptors. The address is below the image's end
             // at 0x6000, and the refusal is expected at the first descriptor, not at the
             // directory.
             s.directories[1] = {0x4030, 40};
         },
         {},
         "import descriptor 0 lies outside the image"},

        // The exports.
        {"an export without an address",
         [](ImageSpec& s) { Put16(Rdata(s), At(0x2030), 5); },
         {},
         "export 'RUZIRU2' has no address"},
        {"a long export name",
         [](ImageSpec& s) {
             PutLongName(s, 0x2300);
             // 0x202C holds the first entry of the export name table, so export 0 now takes the
             // long name.
             Put32(Rdata(s), At(0x202C), 0x2300);
         },
         {},
         "the name of export 0 is longer than 256 characters"},
        {"an export outside the sections",
         [](ImageSpec& s) { Put32(Rdata(s), At(0x2028), 0x4800); },
         {},
         "export 'RUZIRU2' lies outside the image's sections"},
        {"an export-name bomb",
         [](ImageSpec& s) { Put32(Rdata(s), At(pe_fixture::kExportsRva + 24), 0x10000000); },
         {},
         "its export directory lists 268435456 names, more than the file has room for"},

        {"one export name listed 300 times",
         [](ImageSpec& s) {
             Bytes& r = Rdata(s);
             // Bytes 24, 32 and 36 of the export directory are the number of names, the RVA of the
             // name table and the RVA of the ordinal table.
             Put32(r, At(pe_fixture::kExportsRva + 24), 300);
             Put32(r, At(pe_fixture::kExportsRva + 32), 0x2400);
             Put32(r, At(pe_fixture::kExportsRva + 36), 0x2900);
             // The tables must not run into each other: 300 names of four bytes end at 0x28B0,
             // before 0x2900, and 300 ordinals of two bytes end at 0x2B58, before 0x2C00.
             for (uint32_t i = 0; i < 300; ++i) {
                 Put32(r, At(0x2400 + 4 * i), 0x2C00);
                 Put16(r, At(0x2900 + 2 * i), 0);
             }
             // The text is stored once but counted for each entry: 300 times 200 characters is
             // 60000 bytes of names.
             PutText(r, At(0x2C00), std::string(200, 'A'));
             s.section(".rdata").virtual_size = static_cast<uint32_t>(r.size());
         },
         {},
         "its export names take more room than the file has"},

        // What a kernel-mode DLL is.
        {"not a DLL", [](ImageSpec& s) { s.characteristics = 0x0102; }, {}, "not a DLL"},
        {"another subsystem",
         [](ImageSpec& s) { s.subsystem = 2; },
         {},
         "its subsystem is 2, not native (1)"},
        {"an entry point",
         [](ImageSpec& s) { s.entry_point = 0x1000; },
         {},
         "it has an entry point (0x1000), which this loader would not run"},
        {"an entry point outside the image",
         [](ImageSpec& s) { s.entry_point = 0x9000; },
         {},
         "its entry point 0x9000 lies outside the image"},
    };
    return cases;
}

}  // namespace pe_fixture
