// The freestanding PE reader and the kernel-mode rules, on images made byte by byte: the good
// DLL read in full, then one change at a time and the exact sentence each is refused with.
// Portable: these run in every build, whatever the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/pe_reader_check.h"
#include "loader/pe_error.h"
#include "loader/pe_image.h"
#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"
#include "pe_image_builder.h"

namespace {

using pe_fixture::Build;
using pe_fixture::ImageSpec;
using pe_fixture::KernelDll;
using pe_fixture::Put16;
using pe_fixture::Put32;
using pe_fixture::PutText;
using Bytes = std::vector<uint8_t>;

std::string Sentence(const pe::Error& error) {
    char text[pe::kMaxDescription];
    pe::Describe(error, text, sizeof text);
    return text;
}

// "" when both the reader and the kernel-mode rules take the file, else the first refusal.
std::string Verdict(const Bytes& file) {
    pe::Image image;
    pe::Error e = image.Open({file.data(), file.size()});
    if (e.ok()) e = pe::CheckKernelImage(image);
    return e.ok() ? "" : Sentence(e);
}

std::string Str(const pe::Text& text) {
    return std::string(text.bytes, text.length);
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The .rdata section's bytes, to change a table in place.
Bytes& Rdata(ImageSpec& spec) {
    return spec.section(".rdata").data;
}
constexpr uint32_t At(uint32_t rva) {
    return rva - 0x2000;
}

TEST(PeReader, ReadsTheGoodDllInFull) {
    const Bytes file = Build(KernelDll());
    pe::Image image;
    ASSERT_EQ(Sentence(image.Open({file.data(), file.size()})), "no error");
    ASSERT_TRUE(pe::CheckKernelImage(image).ok());

    const pe::Headers& h = image.headers();
    EXPECT_EQ(h.machine, pe::Headers::kMachineI386);
    EXPECT_EQ(h.image_base, 0x10000000u);
    EXPECT_EQ(h.image_size, 0x6000u);
    EXPECT_EQ(h.section_count, 5);
    const pe::Section bss = image.section(3);
    EXPECT_STREQ(bss.label.name, ".bss");
    EXPECT_EQ(bss.mapped_size, 0x40u);
    EXPECT_EQ(bss.file_size, 0u);

    std::vector<uint32_t> relocations;
    uint32_t rva;
    for (pe::Relocations r = image.relocations(); r.Next(&rva);)
        relocations.push_back(rva);
    EXPECT_EQ(relocations, std::vector<uint32_t>{pe_fixture::kRelocatedRva});

    std::vector<std::string> imports;
    pe::Import import;
    for (pe::Imports i = image.imports(); i.Next(&import);) {
        imports.push_back(Str(import.module) + "!" + Str(import.name));
        EXPECT_EQ(import.iat_rva, pe_fixture::kFirstIatRva + 4 * import.index);
    }
    EXPECT_EQ(imports, (std::vector<std::string>{"win32k.sys!EngDeviceIoControl",
                                                 "win32k.sys!EngMultiByteToUnicodeN"}));

    pe::Export entry;
    ASSERT_TRUE(image.FindExport("RUZIRU2", &entry));
    EXPECT_EQ(entry.rva, pe_fixture::kEntryRva);
    EXPECT_FALSE(entry.forwarded);
    EXPECT_FALSE(image.FindExport("RUZIRU", &entry));
    EXPECT_FALSE(image.FindExport("RUZIRU22", &entry));

    // Mapped: the headers, each section's bytes at its address, zeros between and after.
    Bytes mapped(h.image_size, 0xCC);
    image.CopyTo(mapped.data());
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + h.headers_size, mapped.begin()));
    EXPECT_EQ(mapped[pe_fixture::kEntryRva], 0xA1);
    EXPECT_EQ(mapped[pe_fixture::kValueRva + 1], 0x10);
    EXPECT_EQ(mapped[pe_fixture::kValueRva + 4], 0);
    EXPECT_EQ(mapped[0x4000], 0);
    EXPECT_EQ(mapped[h.image_size - 1], 0);
}

struct Case {
    const char* name;
    std::function<void(ImageSpec&)> change;
    std::function<void(Bytes&)> edit;  // on the built file, after the change
    const char* sentence;              // "" when the image is taken
};

// A long name at 0x2300 of .rdata.
void PutLongName(ImageSpec& spec, uint32_t rva) {
    PutText(Rdata(spec), At(rva), std::string(257, 'A'));
    spec.section(".rdata").virtual_size = static_cast<uint32_t>(Rdata(spec).size());
}

const Case kCases[] = {
    // The headers.
    {"empty file", {}, [](Bytes& f) { f.clear(); }, "not a PE image (no MZ header)"},
    {"cut in the headers",
     {},
     [](Bytes& f) { f.resize(0x90); },
     "it ends inside its headers (truncated or damaged)"},
    {"no PE signature", {}, [](Bytes& f) { f[0x81] = 'X'; }, "not a PE image (no PE signature)"},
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
         s.file_alignment = 0x2000;
         s.headers_size = 0x2000;
         for (auto& section : s.sections)
             section.virtual_address += 0x2000;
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
         s.image_size = 0x6000;
         s.section(".reloc").virtual_size = 0x1001;
     },
     {},
     "section 4 (.reloc) lies outside the image"},
    {"an empty section at the image's end",
     [](ImageSpec& s) {
         s.image_size = 0x6000;
         s.sections.push_back({"", 0x6000, 0, {}, pe_fixture::kCode, {}, {}});
     },
     {},
     "section 5 (no name) lies outside the image"},
    {"an empty section inside the image, skipped",
     [](ImageSpec& s) {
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
         s.section(".data").name = "";
     },
     {},
     "section 2 (no name) overlaps section 1 (.rdata)"},
    {"a section name of control characters",
     [](ImageSpec& s) {
         s.section(".data").virtual_address = 0x2000;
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
         s.directories[13] = {0x7000, 0x40};
     },
     {},
     "its delay-import directory lies outside the image"},
    {"a TLS directory",
     [](ImageSpec& s) {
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
         s.section(".reloc").virtual_size = 0x100000;
         s.directories[5].size = 0x100000;
     },
     {},
     "its base relocation table (0x100000 bytes) is larger than the file"},
    {"no relocations and the stripped flag clear: nothing to move",
     [](ImageSpec& s) {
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
         Put32(Rdata(s), At(pe_fixture::kImportsRva + 12), 0x2300);
     },
     {},
     "the module name of import descriptor 0 is longer than 256 characters"},
    {"a long import name",
     [](ImageSpec& s) {
         PutLongName(s, 0x2302);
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
         Put32(r, At(pe_fixture::kExportsRva + 24), 300);
         Put32(r, At(pe_fixture::kExportsRva + 32), 0x2400);
         Put32(r, At(pe_fixture::kExportsRva + 36), 0x2900);
         for (uint32_t i = 0; i < 300; ++i) {
             Put32(r, At(0x2400 + 4 * i), 0x2C00);
             Put16(r, At(0x2900 + 2 * i), 0);
         }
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

TEST(PeReader, EachMalformedImageIsRefusedWithItsReason) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ImageSpec spec = KernelDll();
        if (c.change) c.change(spec);
        Bytes file = Build(spec);
        if (c.edit) c.edit(file);
        EXPECT_EQ(Verdict(file), c.sentence);
        // Whatever the verdict, the fuzz target's rules hold for it.
        EXPECT_EQ(fuzz::CheckPeReaderInput(file.data(), file.size()), "");
    }
}

// An import-table bomb: many descriptors that all point at one long list of names. Each entry
// costs the file no bytes of its own, so the reader stops when the entries outnumber what the
// file could hold; the refusal comes at once, not after the product of the two counts.
TEST(PeReader, ImportWorkIsBoundedByTheFile) {
    ImageSpec spec = KernelDll();
    constexpr uint32_t kBomb = 0x6000, kDescriptors = 2000, kNames = 4000;
    Bytes bomb;
    const uint32_t list = kBomb + (kDescriptors + 1) * 20;
    const uint32_t name = list + (kNames + 1) * 4;
    for (uint32_t d = 0; d < kDescriptors; ++d) {
        Put32(bomb, d * 20, list);
        Put32(bomb, d * 20 + 12, 0x2180);
        Put32(bomb, d * 20 + 16, list);
    }
    Put32(bomb, kDescriptors * 20 + 16, 0);
    for (uint32_t i = 0; i < kNames; ++i)
        Put32(bomb, list - kBomb + 4 * i, name);
    Put32(bomb, list - kBomb + 4 * kNames, 0);
    PutText(bomb, name - kBomb + 2, "EngDeviceIoControl");
    spec.sections.push_back(
        {".bomb", kBomb, static_cast<uint32_t>(bomb.size()), bomb, pe_fixture::kReadOnly, {}, {}});
    spec.directories[1] = {kBomb, 20};
    const Bytes file = Build(spec);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Verdict(file), "its import tables take more room than the file has");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(PeReader, SentencesAreCutToTheBufferAndEscapeNames) {
    pe::Error e;
    e.reason = "{n0} at {x0} ({d0}) in {s0} and {s1}";
    e.name[0] = {"a\nb\\", 4};
    e.value[0] = 0x1F;
    e.section[0].index = 3;
    e.section[1].index = 4;
    std::memcpy(e.section[1].name, ".text", 6);
    char text[128];
    const std::string expected =
        "a\\x0ab\\x5c at 0x1f (31) in section 3 (no name) and section 4 (.text)";
    EXPECT_EQ(pe::Describe(e, text, sizeof text), expected.size());
    EXPECT_EQ(text, expected);
    char small[8];
    EXPECT_EQ(pe::Describe(e, small, sizeof small), 7u);
    EXPECT_STREQ(small, "a\\x0ab\\");
    EXPECT_EQ(Sentence(pe::Error{}), "no error");
}

// The tool's wrapper says the same sentences after the file's name, and leaves out the sections
// that occupy nothing.
TEST(PeReader, TheToolsWrapperNamesTheFile) {
    ImageSpec spec = KernelDll();
    spec.sections.push_back({".empty", 0x1000, 0, {}, pe_fixture::kReadOnly, {}, {}});
    const Bytes good = Build(spec);
    const loader::PeImage pe = loader::PeImage::Parse(good, "x.dll");
    ASSERT_EQ(pe.sections.size(), 5u);
    EXPECT_EQ(pe.sections[3].label, "section 3 (.bss)");
    EXPECT_EQ(pe.relocations, std::vector<uint32_t>{pe_fixture::kRelocatedRva});
    ASSERT_EQ(pe.imports.size(), 2u);
    EXPECT_EQ(pe.imports[1].name, "EngMultiByteToUnicodeN");
    ASSERT_NE(pe.FindExport("RUZIRU2"), nullptr);

    spec.section(".data").virtual_address = 0x2000;
    try {
        loader::PeImage::Parse(Build(spec), "x.dll");
        ADD_FAILURE() << "taken";
    } catch (const loader::PeError& e) {
        EXPECT_STREQ(e.what(), "x.dll: section 2 (.data) overlaps section 1 (.rdata)");
    }
}

// The DLLs the builds make: the nt build's library and the i386 build's probe, when present.
TEST(PeReader, ReadsTheBuiltDlls) {
    int read = 0;
    for (const char* path : {RUZIRU_NT_LIBRARY, RUZIRU_TRAP_PROBE}) {
        if (std::string(path).empty() || !std::filesystem::exists(path)) continue;
        SCOPED_TRACE(path);
        ++read;
        const Bytes file = ReadBytes(path);
        EXPECT_EQ(Verdict(file), "");
        pe::Image image;
        ASSERT_TRUE(image.Open({file.data(), file.size()}).ok());
        pe::Export entry;
        ASSERT_TRUE(image.FindExport("RUZIRU2", &entry));
        uint32_t rva, relocations = 0;
        for (pe::Relocations r = image.relocations(); r.Next(&rva);)
            ++relocations;
        EXPECT_GT(relocations, 0u);
        pe::Import import;
        for (pe::Imports i = image.imports(); i.Next(&import);)
            EXPECT_EQ(Str(import.module), "win32k.sys");
        EXPECT_EQ(fuzz::CheckPeReaderInput(file.data(), file.size()), "");
    }
    if (read == 0) GTEST_SKIP() << "no DLL built (the nt preset or the i386 probe)";
}

}  // namespace
