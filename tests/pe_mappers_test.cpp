// The two mappers of the kernel-mode DLL, the tool's loader (--library) and the QEMU kernel's,
// on one table of images: both take the same images and refuse the same, with the same
// sentence, since both run the one set of import and export rules and place the image the one
// way (loader/pe_binding.h). The kernel's mapper is freestanding and compiled in here.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image_loader.h"
#include "loader/hosted_library.h"
#include "loader/pe_error.h"
#include "pe_image_builder.h"
#include "tool_support.h"

namespace {

using pe_fixture::ImageSpec;
using pe_fixture::Put16;
using pe_fixture::Put32;
using pe_fixture::PutText;

// KernelDll()'s .rdata: the export directory at 0x2000 (its function table at 0x2028, names at
// 0x202C, ordinals at 0x2030, "RUZIRU2" at 0x2040), the imports' lookup and address tables at
// 0x2140 and 0x2160, "win32k.sys" at 0x2180, the two names at 0x21A2 and 0x21C2.
std::vector<uint8_t>& RdataOf(ImageSpec& spec) {
    return spec.section(".rdata").data;
}
uint32_t RdataAt(uint32_t rva) {
    return rva - 0x2000;
}

// Two exports, the second named `second`: tables past the directory's first 0x50 bytes.
void TwoExports(ImageSpec& spec, const std::string& second) {
    std::vector<uint8_t>& r = RdataOf(spec);
    Put32(r, RdataAt(0x2014), 2);  // functions
    Put32(r, RdataAt(0x2018), 2);  // names
    Put32(r, RdataAt(0x201C), 0x2400);
    Put32(r, RdataAt(0x2020), 0x2408);
    Put32(r, RdataAt(0x2024), 0x2410);
    Put32(r, RdataAt(0x2400), pe_fixture::kEntryRva);
    Put32(r, RdataAt(0x2404), pe_fixture::kEntryRva);
    Put32(r, RdataAt(0x2408), 0x2040);
    Put32(r, RdataAt(0x240C), 0x2420);
    Put16(r, RdataAt(0x2410), 0);
    Put16(r, RdataAt(0x2412), 1);
    PutText(r, RdataAt(0x2420), second);
    spec.section(".rdata").virtual_size = static_cast<uint32_t>(r.size());
}

struct BindingCase {
    const char* name;
    std::function<void(ImageSpec&)> change;
    const char* refusal;  // null: both take it
};

const char kNotProvidedTail[] =
    ", which the loader does not provide (only EngDeviceIoControl and EngMultiByteToUnicodeN of "
    "win32k.sys)";

std::vector<BindingCase> BindingCases() {
    return {
        {"as made", [](ImageSpec&) {}, nullptr},
        {"the module in capitals",
         [](ImageSpec& s) { PutText(RdataOf(s), RdataAt(0x2180), "WIN32K.SYS"); }, nullptr},
        {"another export beside RUZIRU2", [](ImageSpec& s) { TwoExports(s, "Other"); }, nullptr},
        {"another service",
         [](ImageSpec& s) { PutText(RdataOf(s), RdataAt(0x21A2), "EngDeviceIoControX"); },
         "imports 'EngDeviceIoControX' from win32k.sys"},
        {"another module", [](ImageSpec& s) { PutText(RdataOf(s), RdataAt(0x2180), "ntoskrnl.e"); },
         "imports 'EngDeviceIoControl' from ntoskrnl.e"},
        {"a service by ordinal",
         [](ImageSpec& s) {
             Put32(RdataOf(s), RdataAt(0x2140), 0x80000005);
             Put32(RdataOf(s), RdataAt(0x2160), 0x80000005);
         },
         "imports ordinal 5 from win32k.sys"},
        {"no RUZIRU2", [](ImageSpec& s) { PutText(RdataOf(s), RdataAt(0x2040), "RUZIRU3"); },
         "exports no RUZIRU2"},
        {"RUZIRU2 twice", [](ImageSpec& s) { TwoExports(s, "RUZIRU2"); }, "exports RUZIRU2 twice"},
        {"RUZIRU2 forwarded", [](ImageSpec& s) { Put32(RdataOf(s), RdataAt(0x2028), 0x2034); },
         "RUZIRU2 is forwarded to another module"},
        {"RUZIRU2 in data",
         [](ImageSpec& s) { Put32(RdataOf(s), RdataAt(0x2028), pe_fixture::kValueRva); },
         "RUZIRU2 does not lie in code"},
    };
}

TEST(PeMappers, BothTakeAndRefuseTheSameImages) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    const uint32_t services[pe::kEngineServiceCount] = {0x1111, 0x2222};
    for (const BindingCase& c : BindingCases()) {
        SCOPED_TRACE(c.name);
        ImageSpec spec = pe_fixture::KernelDll();
        c.change(spec);
        const std::vector<uint8_t> file = pe_fixture::Build(spec);

        char reason[pe::kMaxDescription] = {};
        const ruziru_qemu::LoadedImage kernel =
            ruziru_qemu::LoadImage(file.data(), file.size(), services, reason, sizeof reason);

        tool_support::ScratchDir dir;
        const std::string path = (dir / "image.dll").string();
        tool_support::WriteFile(path, std::string(file.begin(), file.end()));
        std::string tool_refusal;
        try {
            loader::HostedLibrary::Load(path, loader::HostedLibrary::PortSites::kTrapped);
        } catch (const std::runtime_error& e) {
            tool_refusal = e.what();
        }

        if (c.refusal == nullptr) {
            EXPECT_NE(kernel.entry, nullptr) << reason;
            EXPECT_EQ(tool_refusal, "");
            EXPECT_EQ(kernel.relocations, 1u);
            EXPECT_EQ(kernel.imports, 2u);
            continue;
        }
        EXPECT_EQ(kernel.entry, nullptr);
        EXPECT_EQ(tool_refusal, path + ": " + reason) << "the same sentence both ways";
        EXPECT_TRUE(std::string(reason).starts_with(c.refusal)) << reason;
        if (std::string(c.refusal).starts_with("imports")) {
            EXPECT_TRUE(std::string(reason).ends_with(kNotProvidedTail)) << reason;
        }
    }
}

}  // namespace
