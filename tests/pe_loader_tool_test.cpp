// The tool's --library loader on images made byte by byte (only the i386 build hosts a DLL): the
// reader's refusals reach the user as one error line naming the file, and an image with no
// relocations that does not claim them stripped is loaded and run away from its preferred base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pe_image_builder.h"
#include "pe_image_cases.h"
#include "tool_support.h"

namespace {

using pe_fixture::Build;
using pe_fixture::ImageSpec;
using pe_fixture::KernelDll;
using tool_support::RunTool;
using tool_support::ScratchDir;
using tool_support::WriteFile;

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// RUZIRU2 of the fixture answers every call with the word at kValueRva, 0x1000; the image without
// relocations answers with an immediate instead.
TEST(PeLoaderTool, ImagesWithAndWithoutRelocationsRun) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    ImageSpec unmoved = KernelDll();
    unmoved.sections.pop_back();
    unmoved.directories[5] = {};
    unmoved.section(".text").data = {0xB8, 0x00, 0x10, 0x00, 0x00, 0xC2, 0x10, 0x00};
    for (const ImageSpec& spec : {KernelDll(), unmoved}) {
        ScratchDir dir;
        WriteFile(dir / "fixture.dll", AsText(Build(spec)));
        auto run = RunTool({"--library", (dir / "fixture.dll").string(), "--json", "script"},
                           "call 0x200 0\n");
        ASSERT_EQ(run.status, 0) << run.err;
        auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 1u) << run.out;
        EXPECT_EQ(lines[0]["result"], 0x1000);
    }
}

// Every malformed image of the reader's table, through the tool: its sentence after the file's
// name on one error line, exit status 2, nothing on stdout.
TEST(PeLoaderTool, EachRefusalIsOneLineNamingTheFile) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    ScratchDir dir;
    const std::string path = (dir / "bad.dll").string();
    for (const pe_fixture::ImageCase& c : pe_fixture::ImageCases()) {
        if (std::string(c.sentence).empty()) continue;
        SCOPED_TRACE(c.name);
        WriteFile(path, AsText(c.File()));
        auto run = RunTool({"--library", path, "--json", "call", "0", "0"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "error: " + path + ": " + c.sentence + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// The DLL is an input of the run like the script: no output may name it.
TEST(PeLoaderTool, NoOutputIsTheDll) {
    if (!RUZIRU_32BIT) GTEST_SKIP() << "only the i386 build hosts the DLL";
    ScratchDir dir;
    const std::string dll = (dir / "fixture.dll").string();
    const std::string image = AsText(Build(KernelDll()));
    WriteFile(dll, image);
    const std::vector<std::vector<std::string>> outputs = {
        {"--trace", dll, "call", "0x200", "0"},
        {"--vcd", dll, "call", "0x200", "0"},
        {"diagram", "640x480x8", "--svg", dll},
    };
    for (const std::vector<std::string>& output : outputs) {
        SCOPED_TRACE(output.front());
        std::vector<std::string> args = {"--library", dll};
        args.insert(args.end(), output.begin(), output.end());
        const auto run = RunTool(args);
        tool_support::ExpectUsageError(run, "and --library name the same file (" + dll + ")");
        EXPECT_EQ(tool_support::ReadFile(dll), image);
    }
}

}  // namespace
