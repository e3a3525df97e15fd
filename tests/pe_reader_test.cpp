// The freestanding PE reader and the kernel-mode rules, on images made byte by byte: the good
// DLL read in full, then one change at a time and the exact sentence each is refused with.
// Portable: these run in every build, whatever the host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "first_difference.h"
#include "fuzz/pe_reader_check.h"
#include "loader/pe_error.h"
#include "loader/pe_image.h"
#include "loader/pe_kernel_rules.h"
#include "loader/pe_reader.h"
#include "pe_image_builder.h"
#include "pe_image_cases.h"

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
    EXPECT_SAME_SEQUENCE(relocations, std::vector<uint32_t>{pe_fixture::kRelocatedRva});

    std::vector<std::string> imports;
    pe::Import import;
    for (pe::Imports i = image.imports(); i.Next(&import);) {
        imports.push_back(Str(import.module) + "!" + Str(import.name));
        EXPECT_EQ(import.iat_rva, pe_fixture::kFirstIatRva + 4 * import.index);
    }
    EXPECT_SAME_SEQUENCE(imports, (std::vector<std::string>{"win32k.sys!EngDeviceIoControl",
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

TEST(PeReader, EachMalformedImageIsRefusedWithItsReason) {
    for (const pe_fixture::ImageCase& c : pe_fixture::ImageCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.File();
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
    EXPECT_SAME_SEQUENCE(pe.relocations, std::vector<uint32_t>{pe_fixture::kRelocatedRva});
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
