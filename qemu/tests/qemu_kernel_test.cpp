// The kernels booted on both machines: the library compiled in (ruziru-qemu.elf) and the exact
// DLL as a multiboot module (ruziru-qemu-dll.elf), on QEMU and on Bochs. Every call of the
// script ends with a documented result, the runs repeat exactly, the four runs print the same
// JSON lines byte for byte, the loader refuses what it must, an exception ends the run with the
// kernel's own status, and the port traces agree with the virtual board's or differ only where
// a verdict explains why.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include <unistd.h>

#include "board_replay.h"
#include "board_script.h"
#include "bochs_run.h"
#include "comparison_report.h"
#include "first_difference.h"
#include "kernel_output.h"
#include "loader/pe_image.h"
#include "qemu_run.h"
#include "qemu_trace.h"
#include "sha256.h"
#include "subprocess.h"

namespace ruziru_qemu {
// "step 3: out8 0x3d4 = 0x13"
void PrintTo(const StepAccess& a, std::ostream* out) {
    *out << "step " << a.step << ": " << (a.write ? "out" : "in") << unsigned{a.bits} << " 0x"
         << std::hex << a.port << " = 0x" << a.value << std::dec;
}
}  // namespace ruziru_qemu

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ruziru_qemu::KernelOutput;

// A QEMU run takes about a second here, a Bochs run a few; the bounds leave room for a slow,
// shared CI machine.
constexpr int kQemuSeconds = 120;
constexpr int kBochsSeconds = 240;
constexpr int QemuStatus(int code) {
    return (code << 1) | 1;  // isa-debug-exit
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh directory of the test process's own under the build tree (ctest runs tests side by
// side).
fs::path WorkDirectory(const std::string& name) {
    const fs::path dir = fs::path(RUZIRU_QEMU_WORK_DIR) / (name + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The DLL kernel is built with the PE reader; the DLL comes from the nt preset's build.
bool HaveDll() {
    return std::string(RUZIRU_QEMU_DLL_KERNEL) != "" && fs::exists(RUZIRU_QEMU_DLL);
}
constexpr const char* kNoDll = "no DLL kernel (it needs the PE reader) or no " RUZIRU_QEMU_DLL
                               ": build it with cmake --preset nt && cmake --build --preset nt";

ruziru_qemu::QemuBoot Boot(const std::string& kernel) {
    return {RUZIRU_QEMU_SYSTEM, kernel, {}, {}, {}};
}

// The machines' runs, each made when a test first needs it (ctest runs every test in a process
// of its own, so a test pays only for the runs it looks at).
struct QemuResult {
    ruziru_qemu::QemuRun run;
    KernelOutput output;
    std::vector<ruziru_qemu::StepAccess> trace;  // QEMU's own
};

struct BochsResult {
    ruziru_qemu::BochsRun run;
    KernelOutput output;
};

QemuResult BootQemu(const std::string& name, ruziru_qemu::QemuBoot boot) {
    const fs::path work = WorkDirectory(name);
    boot.trace_file = (work / "qemu.trace").string();
    QemuResult result;
    result.run = ruziru_qemu::RunKernel(boot, kQemuSeconds);
    result.output = ruziru_qemu::ParseKernelOutput(result.run.output);
    result.trace = ruziru_qemu::ReadQemuTrace(ReadFile(boot.trace_file));
    fs::remove_all(work);  // the trace takes some 60 MB
    return result;
}

BochsResult BootBochs(const std::string& name, const std::string& iso) {
    const fs::path work = WorkDirectory(name);
    BochsResult result;
    result.run = ruziru_qemu::RunBochs(iso, work.string(), kBochsSeconds);
    result.output = ruziru_qemu::ParseKernelOutput(result.run.output);
    fs::remove_all(work);
    return result;
}

const QemuResult& QemuElf() {
    static const QemuResult result = BootQemu("qemu-elf", Boot(RUZIRU_QEMU_KERNEL));
    return result;
}

const QemuResult& QemuDll() {
    static const QemuResult result = [] {
        ruziru_qemu::QemuBoot boot = Boot(RUZIRU_QEMU_DLL_KERNEL);
        boot.module = RUZIRU_QEMU_DLL;
        return BootQemu("qemu-dll", boot);
    }();
    return result;
}

const BochsResult& BochsElf() {
    static const BochsResult result =
        BootBochs("bochs-elf", RUZIRU_QEMU_ISO_DIR "/ruziru-qemu.iso");
    return result;
}

const BochsResult& BochsDll() {
    static const BochsResult result =
        BootBochs("bochs-dll", RUZIRU_QEMU_ISO_DIR "/ruziru-qemu-dll.iso");
    return result;
}

// The results each function may return.
bool Documented(uint32_t function, int64_t result) {
    switch (function) {
        case 0:
            return result == 228;  // the 32-bit target's context
        case 1:
            return result == 8208;
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
            return result == 0 || result == -2;
        case 5:
        case 6:
            return result == 0 || result == 1 || result == -2;
        case 9:
            return result == -2;
        case 10:
            return result >= 0 || result == -2;
        case 0x1001:
            return result >= 0 && result <= 6;
        case 0x1002:
            return result == 1 || result == 0xFFFF;
        default:
            return result == -1;
    }
}

void ExpectEveryCallDocumented(const KernelOutput& output) {
    ASSERT_TRUE(output.finished);
    std::set<std::string> calls;
    std::set<uint32_t> functions, properties, tv_codes;
    for (const std::string& line : output.run.lines) {
        SCOPED_TRACE(line.substr(0, 160));
        const json step = json::parse(line);
        calls.insert(step["call"].get<std::string>());
        const uint32_t function = step["function"];
        functions.insert(function);
        if (function == 0x1001) properties.insert(step["argument"].get<uint32_t>());
        if (function == 0x1002) tv_codes.insert(step["argument"].get<uint32_t>());
        EXPECT_TRUE(Documented(function, step["result"]));
        if (step["call"] == "Initialise") {
            EXPECT_EQ(step["result"], 8208);
        }
    }
    EXPECT_SAME_SEQUENCE(
        functions, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x0FFF, 0x1000, 0x1001,
                                       0x1002, 0x1003, 0x2000}));
    EXPECT_EQ(properties.size(), 22u);  // 0 to 21
    EXPECT_EQ(tv_codes.size(), 13u);    // 0 to 12
    EXPECT_EQ(output.mode_sets, 9u);    // every mode set served reached the stand-in
}

TEST(Machines, QemuRunsTheLibraryToItsEnd) {
    const QemuResult& qemu = QemuElf();
    ASSERT_FALSE(qemu.run.timed_out);
    EXPECT_EQ(qemu.run.status, QemuStatus(0)) << qemu.run.errors;
    EXPECT_EQ(qemu.output.exit_code, 0);
    EXPECT_EQ(qemu.output.dropped, 0u);
    EXPECT_EQ(qemu.output.accesses, qemu.output.run.accesses.size() + qemu.output.run.probe.size());
    EXPECT_EQ(qemu.output.steps, qemu.output.run.lines.size());
    ExpectEveryCallDocumented(qemu.output);
}

// QEMU's trace of a run without the checks after the script: they are the kernel's, not the
// library's, and not logged; a marker of their own files them past the script's steps.
std::vector<ruziru_qemu::StepAccess> ScriptPartOfTrace(const QemuResult& result) {
    std::vector<ruziru_qemu::StepAccess> traced = result.trace;
    std::erase_if(traced, [&](const ruziru_qemu::StepAccess& a) {
        return a.step >= result.output.run.lines.size();
    });
    return traced;
}

// QEMU's own trace, cut at the step markers, is the kernel's access log access for access: the
// trace can stand for the log where there is none (the DLL run).
TEST(Machines, QemuTraceIsTheKernelsAccessLog) {
    const std::vector<ruziru_qemu::StepAccess>& logged = QemuElf().output.run.accesses;
    ASSERT_GT(logged.size(), 1000u);
    EXPECT_SAME_SEQUENCE(ScriptPartOfTrace(QemuElf()), logged);
}

// -icount ties QEMU's clock to the instructions run: the timer reads the same every time.
TEST(Machines, QemuRepeatsExactly) {
    const ruziru_qemu::QemuRun again =
        ruziru_qemu::RunKernel(Boot(RUZIRU_QEMU_KERNEL), kQemuSeconds);
    ASSERT_FALSE(again.timed_out);
    EXPECT_SAME_SEQUENCE(again.output, QemuElf().run.output);
}

TEST(Machines, BochsRunsTheLibraryToItsEnd) {
    const BochsResult& bochs = BochsElf();
    ASSERT_FALSE(bochs.run.timed_out) << bochs.run.log.substr(0, 2000);
    EXPECT_EQ(bochs.output.exit_code, 0) << bochs.run.output.substr(0, 2000);
    EXPECT_EQ(bochs.output.dropped, 0u);
    EXPECT_NE(bochs.run.log.find("Shutdown port: shutdown requested"), std::string::npos);
    ExpectEveryCallDocumented(bochs.output);
}

// The emulated clock follows the instructions alone (clock sync=none, the display timed by it).
TEST(Machines, BochsRepeatsExactly) {
    const BochsResult again = BootBochs("bochs-again", RUZIRU_QEMU_ISO_DIR "/ruziru-qemu.iso");
    ASSERT_FALSE(again.run.timed_out);
    EXPECT_SAME_SEQUENCE(again.run.output, BochsElf().run.output);
}

// CRC-32 of the file, as zip computes it, for the kernel's line about its module.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void ExpectTheDllLoaded(const KernelOutput& output) {
    const std::string dll = ReadFile(RUZIRU_QEMU_DLL);
    ASSERT_FALSE(output.module.empty()) << output.refused;
    const json module = json::parse(output.module);
    EXPECT_EQ(module["bytes"], dll.size());
    EXPECT_EQ(module["crc32"], fmt::format("{:#x}", Crc32(dll)));
    // The SHA-256 as coreutils computes it from the file.
    const testing_support::Subprocess sum =
        testing_support::RunSubprocess({"sha256sum", RUZIRU_QEMU_DLL});
    ASSERT_EQ(sum.status, 0) << sum.err;
    EXPECT_EQ(module["sha256"], sum.out.substr(0, 64));
    ASSERT_FALSE(output.loaded.empty()) << output.refused;
    const json loaded = json::parse(output.loaded);
    EXPECT_NE(loaded["loaded"], loaded["preferred"]);
    // Every relocation of the file applied: as many as the tool's loader finds in it.
    const loader::PeImage image = loader::PeImage::Read(RUZIRU_QEMU_DLL);
    EXPECT_GT(image.relocations.size(), 0u);
    EXPECT_EQ(loaded["relocations"], image.relocations.size());
    EXPECT_EQ(loaded["imports"], 2);
}

// The kernel's SHA-256 against the digests of FIPS 180-4's examples, and of the lengths around
// a block's end, where the padding takes a second block.
TEST(KernelSha256, GivesTheStandardsDigests) {
    auto hex = [](const std::string& text) {
        const auto digest = ruziru_qemu::Sha256(reinterpret_cast<const uint8_t*>(text.data()),
                                                static_cast<uint32_t>(text.size()));
        std::string out;
        for (uint8_t byte : digest.bytes)
            out += fmt::format("{:02x}", byte);
        return out;
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),  // 56 bytes
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Machines, QemuRunsTheExactDll) {
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    const QemuResult& qemu = QemuDll();
    ASSERT_FALSE(qemu.run.timed_out);
    EXPECT_EQ(qemu.run.status, QemuStatus(0)) << qemu.run.output.substr(0, 2000);
    ExpectTheDllLoaded(qemu.output);
    ExpectEveryCallDocumented(qemu.output);
}

TEST(Machines, BochsRunsTheExactDll) {
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    const BochsResult& bochs = BochsDll();
    ASSERT_FALSE(bochs.run.timed_out);
    EXPECT_EQ(bochs.output.exit_code, 0) << bochs.run.output.substr(0, 2000);
    ExpectTheDllLoaded(bochs.output);
    ExpectEveryCallDocumented(bochs.output);
}

// The library compiled in and the exact DLL, on QEMU and on Bochs: one set of JSON lines.
TEST(Machines, FourRunsPrintTheSameLines) {
    const std::vector<std::string>& lines = QemuElf().output.run.lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_SAME_SEQUENCE(BochsElf().output.run.lines, lines);
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    EXPECT_SAME_SEQUENCE(QemuDll().output.run.lines, lines);
    EXPECT_SAME_SEQUENCE(BochsDll().output.run.lines, lines);
}

// An exception in ring 0 ends the run with the kernel's status and says where, on QEMU, where
// a kernel without gates would triple-fault and QEMU end with 0.
TEST(KernelExceptions, AnExceptionEndsTheRunWithItsOwnStatus) {
    ruziru_qemu::QemuBoot boot = Boot(RUZIRU_QEMU_KERNEL);
    boot.command_line = "raise-exception";
    const ruziru_qemu::QemuRun run = ruziru_qemu::RunKernel(boot, kQemuSeconds);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, QemuStatus(3));
    const KernelOutput output = ruziru_qemu::ParseKernelOutput(run.output);
    ASSERT_FALSE(output.exception.empty()) << run.output;
    const json exception = json::parse(output.exception);
    EXPECT_EQ(exception["exception"], 6);  // the undefined instruction
    EXPECT_EQ(output.exit_code, 3);
    EXPECT_TRUE(output.run.lines.empty());
}

// Copies of the DLL, each changed in one place the loader must refuse.
struct BadImage {
    const char* name;
    const char* find;     // bytes of the file to replace
    const char* replace;  // of the same length
    const char* reason;   // a part of the refusal's sentence
};

const BadImage kBadImages[] = {
    {"AnotherImport", "EngDeviceIoControl", "EngDeviceIoContrXl", "EngDeviceIoContrXl"},
    {"AnotherModule", "win32k.sys", "win33k.sys", "win33k.sys"},
    {"NoEntry", "RUZIRU2", "RUZIRU3", "exports no RUZIRU2"},
};

void PrintTo(const BadImage& image, std::ostream* out) {
    *out << image.name;
}

class RefusedImages : public ::testing::TestWithParam<BadImage> {};

TEST_P(RefusedImages, AreRefusedWithAMessageAndAFailingStatus) {
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    const BadImage& bad = GetParam();
    std::string bytes = ReadFile(RUZIRU_QEMU_DLL);
    const size_t at = bytes.find(bad.find);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, std::string(bad.replace).size(), bad.replace);
    const fs::path file = WorkDirectory(std::string("refused-") + bad.name) / "ruziru.dll";
    WriteFile(file, bytes);
    ruziru_qemu::QemuBoot boot = Boot(RUZIRU_QEMU_DLL_KERNEL);
    boot.module = file.string();
    const ruziru_qemu::QemuRun run = ruziru_qemu::RunKernel(boot, kQemuSeconds);
    fs::remove_all(file.parent_path());
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, QemuStatus(2));
    const KernelOutput output = ruziru_qemu::ParseKernelOutput(run.output);
    EXPECT_NE(output.refused.find(bad.reason), std::string::npos) << run.output;
    EXPECT_TRUE(output.run.lines.empty());
}

// A relocation of a type the loader does not apply (10, a 64-bit address) in the first block.
TEST(RefusedImage, ARelocationOfAnotherTypeIsRefused) {
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    std::string bytes = ReadFile(RUZIRU_QEMU_DLL);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
        return v;
    };
    const size_t pe = u32(0x3C), optional = pe + 24, sections = optional + (u32(pe + 20) & 0xFFFF);
    const uint32_t reloc_rva = u32(optional + 96 + 5 * 8);
    size_t reloc_file = 0;
    for (uint32_t s = 0; s < (u32(pe + 4) >> 16); ++s) {
        const size_t h = sections + 40 * s;
        if (reloc_rva >= u32(h + 12) && reloc_rva < u32(h + 12) + u32(h + 16))
            reloc_file = u32(h + 20) + (reloc_rva - u32(h + 12));
    }
    ASSERT_NE(reloc_file, 0u);
    bytes.at(reloc_file + 9) = static_cast<char>((bytes.at(reloc_file + 9) & 0x0F) | 0xA0);
    const fs::path file = WorkDirectory("refused-RelocationType") / "ruziru.dll";
    WriteFile(file, bytes);
    ruziru_qemu::QemuBoot boot = Boot(RUZIRU_QEMU_DLL_KERNEL);
    boot.module = file.string();
    const ruziru_qemu::QemuRun run = ruziru_qemu::RunKernel(boot, kQemuSeconds);
    fs::remove_all(file.parent_path());
    EXPECT_EQ(run.status, QemuStatus(2));
    const KernelOutput output = ruziru_qemu::ParseKernelOutput(run.output);
    EXPECT_NE(output.refused.find("relocation of type 10"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Dll, RefusedImages, ::testing::ValuesIn(kBadImages),
                         [](const auto& test) { return std::string(test.param.name); });

std::vector<ruziru_qemu::StepAccess> WithoutTimer(std::vector<ruziru_qemu::StepAccess> accesses) {
    std::erase_if(accesses, [](const ruziru_qemu::StepAccess& a) {
        return a.port == 0x61 || (a.port >= 0x40 && a.port <= 0x43);
    });
    return accesses;
}

TEST(Machines, TracesAgreeWithTheBoardOrAreJudged) {
    ASSERT_TRUE(QemuElf().output.finished);
    const board::BoardOptions options = ruziru_qemu::QemuLikeBoard();
    const ruziru_qemu::TraceComparison qemu =
        ruziru_qemu::CompareWithReplay(options, QemuElf().output.run);
    const ruziru_qemu::ComparisonReport qemu_report =
        ruziru_qemu::ReportComparison(qemu, ruziru_qemu::Machine::Qemu);
    EXPECT_TRUE(qemu_report.holds) << qemu_report.text;
    std::cout << "QEMU:\n" << qemu_report.text;
    ASSERT_TRUE(BochsElf().output.finished);
    const ruziru_qemu::TraceComparison bochs =
        ruziru_qemu::CompareWithReplay(options, BochsElf().output.run);
    const ruziru_qemu::ComparisonReport bochs_report =
        ruziru_qemu::ReportComparison(bochs, ruziru_qemu::Machine::Bochs);
    EXPECT_TRUE(bochs_report.holds) << bochs_report.text;
    std::cout << "Bochs:\n" << bochs_report.text;
    std::cout << "Board, QEMU, Bochs:\n" << ruziru_qemu::ReportThreeColumns(qemu, bochs);
    if (!HaveDll()) GTEST_SKIP() << kNoDll;
    // The DLL's run on QEMU, from QEMU's own trace: outside the timer, whose number of polls
    // follows the instructions run, the same accesses as the compiled-in library's.
    ruziru_qemu::ScriptRun dll{QemuDll().output.run.lines, QemuDll().trace, {}};
    std::erase_if(dll.accesses,
                  [&](const ruziru_qemu::StepAccess& a) { return a.step >= dll.lines.size(); });
    EXPECT_SAME_SEQUENCE(WithoutTimer(ScriptPartOfTrace(QemuDll())),
                         WithoutTimer(ScriptPartOfTrace(QemuElf())));
    const ruziru_qemu::ComparisonReport dll_report = ruziru_qemu::ReportComparison(
        ruziru_qemu::CompareWithReplay(options, dll), ruziru_qemu::Machine::Qemu);
    EXPECT_TRUE(dll_report.holds) << dll_report.text;
}

}  // namespace

namespace {

// The comparison can fail: copies of each machine's output, and of the board's trace given its
// reads, each edited in one place, are reported, on one boot of each machine.
using Accesses = std::vector<ruziru_qemu::StepAccess>;
using Pick = std::function<bool(const ruziru_qemu::StepAccess&)>;

// The nth access (from 0) from the step on that the predicate picks, with the CRTC index in
// force.
size_t Nth(const Accesses& accesses, uint32_t step, size_t nth,
           const std::function<bool(const ruziru_qemu::StepAccess&, uint8_t crtc)>& pick) {
    uint8_t crtc = 0;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const auto& a = accesses[i];
        if (a.write && a.port == 0x3D4) crtc = static_cast<uint8_t>(a.value);
        if (a.step >= step && pick(a, crtc) && nth-- == 0) return i;
    }
    throw std::runtime_error("no such access to edit");
}

size_t Crtc(const Accesses& a, uint32_t step, uint8_t index, bool write, size_t nth = 0) {
    return Nth(a, step, nth, [&](const auto& x, uint8_t crtc) {
        return x.port == 0x3D5 && x.write == write && crtc == index;
    });
}

size_t Port(const Accesses& a, uint32_t step, uint16_t port, bool write, size_t nth = 0) {
    return Nth(a, step, nth,
               [&](const auto& x, uint8_t) { return x.port == port && x.write == write; });
}

// The readings of a delay of step 1 (the first, or the one that `first_read_at` starts): where
// each count's low byte is.
std::vector<size_t> DelayCounts(const Accesses& a, size_t first_read_at) {
    std::vector<size_t> counts;
    for (size_t i = first_read_at + 1; i < a.size() && !(a[i].port == 0x61 && !a[i].write); ++i)
        if (!a[i].write && a[i].port == 0x42 && (counts.empty() || i > counts.back() + 1))
            counts.push_back(i);
    return counts;
}

std::vector<size_t> FirstDelayCounts(const Accesses& a) {
    return DelayCounts(a, Port(a, 1, 0x61, false));
}

uint32_t Count(const Accesses& a, size_t low) {
    return a.at(low).value | a.at(low + 1).value << 8;
}

// The counts of the delay whose counter moved least from its first reading to its second: a
// machine's counts move by one of two neighbouring steps, and a count changed by two there
// leaves them.
std::vector<size_t> SlowestDelayCounts(const Accesses& a) {
    std::vector<size_t> slowest;
    uint32_t least = UINT32_MAX;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].write || a[i].port != 0x61) continue;
        const std::vector<size_t> counts = DelayCounts(a, i);
        if (counts.size() < 2) continue;
        const uint32_t step = Count(a, counts[0]) - Count(a, counts[1]);
        if (step < least) least = step, slowest = counts;
    }
    return slowest;
}

void AddToCount(Accesses& a, size_t low, int32_t by) {
    const uint32_t count = (a.at(low).value | a.at(low + 1).value << 8) + static_cast<uint32_t>(by);
    a.at(low).value = count & 0xFF;
    a.at(low + 1).value = (count >> 8) & 0xFF;
}

// The pixel synthesiser's window address (RegisterWindow::kPixelSynthesiser) and another's.
constexpr uint32_t kPixelSynthesiser = 0x680508;
constexpr uint32_t kMemorySynthesiser = 0x680504;

// An edit of a run that has no such place (a wait of one read has no middle: how long a wait
// lasts follows the machine's clock and the build's instructions).
struct EditDoesNotApply : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whose clock must see the edit by itself, from the time stamps (clock_check.h), besides any
// other check that does.
enum ClockSees : uint8_t { kNoClock = 0, kQemuClock = 1, kBochsClock = 2, kBothClocks = 3 };

struct Edit {
    const char* name;
    bool qemu, bochs, board;  // on whose trace the edit is made
    void (*apply)(Accesses&);
    ClockSees clock = kNoClock;
};

const Edit kEdits[] = {
    {"TimerCountOneHigher", true, true, true,
     [](Accesses& a) { AddToCount(a, FirstDelayCounts(a).back(), 1); }, kBothClocks},
    // The delay's last count: on QEMU the library would have polled once more; on Bochs a
    // count its clock gives at another moment, but not at the one logged with it.
    {"TimerCountTwoHigherAtTheEnd", true, true, false,
     [](Accesses& a) { AddToCount(a, FirstDelayCounts(a).back(), 2); }, kBothClocks},
    // Bochs's delays read two counts, one of two neighbouring steps apart: a change of two is
    // seen where it leaves them (between them, a count two higher is one its clock gives too).
    {"TimerCountTwoHigherInTheSlowestDelay", false, true, false,
     [](Accesses& a) { AddToCount(a, SlowestDelayCounts(a).at(1), 2); }, kBochsClock},
    // On the board each count follows from its bus time: a count two higher is no count of
    // that moment, though its steps stay within a clock.
    {"BoardCountTwoHigher", false, false, true,
     [](Accesses& a) { AddToCount(a, FirstDelayCounts(a).back(), 2); }},
    {"TimerCountTwoHigherMidDelay", true, false, false,
     [](Accesses& a) { AddToCount(a, FirstDelayCounts(a).at(4), 2); }, kQemuClock},
    {"LatchedCountOfZero", true, true, false,
     [](Accesses& a) {
         const size_t last = FirstDelayCounts(a).back();
         AddToCount(a, last, -static_cast<int32_t>(Count(a, last)));
     },
     kBothClocks},
    {"DelayPollsDoubled", true, true, false,
     [](Accesses& a) {
         Accesses out;
         for (size_t i = 0; i < a.size(); ++i) {
             out.push_back(a[i]);
             const bool poll_ends = i >= 2 && a[i].port == 0x42 && !a[i].write &&
                                    a[i - 2].port == 0x43 && a[i - 2].value == 0x80;
             if (poll_ends)
                 out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i - 2),
                            a.begin() + static_cast<std::ptrdiff_t>(i + 1));
         }
         a = std::move(out);
     },
     kBothClocks},
    {"OutputBitFlipped", true, true, true,
     [](Accesses& a) {
         for (auto& x : a)
             if (x.port == 0x61 && !x.write) x.value ^= 0x20;
     },
     kBochsClock},
    // A read in the middle of the wait (the first of QEMU's two) shows the active display.
    {"WaitReadAlreadyActive", true, true, false,
     [](Accesses& a) {
         const size_t first = Port(a, 1, 0x3DA, false);
         size_t last = first;
         while (a.at(last + 1).port == 0x3DA && !a[last + 1].write)
             ++last;
         if (last == first) throw EditDoesNotApply("a wait of one read has no middle");
         a.at(first + (last - first) / 2).value &= ~1u;
     },
     kBochsClock},
    {"WaitFiftyPollsLonger", true, true, false,
     [](Accesses& a) {
         // The wait's last read, the one that met its exit, made 50 times more.
         size_t last = Port(a, 1, 0x3DA, false);
         while (a.at(last + 1).port == 0x3DA && !a[last + 1].write)
             ++last;
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(last), 50, a[last]);
     },
     kBothClocks},
    // 50 more reads of the blanking state at the wait's start, each a poll's instructions
    // after the one before, and everything after them as much later: a display blanked longer
    // reads so, but QEMU's status flips at every read and Bochs's clock is not blanking then.
    {"WaitFiftyBlankingReadsLonger", true, true, false,
     [](Accesses& a) {
         const size_t first = Port(a, 1, 0x3DA, false);
         ruziru_qemu::StepAccess blanking = a.at(first);
         blanking.value |= 0x01;
         const std::optional<uint64_t> start = a[first].time;
         const uint64_t poll = start && a.at(first - 1).time ? *start - *a[first - 1].time : 0;
         for (size_t i = first; i < a.size(); ++i)
             if (a[i].time) *a[i].time += 50 * poll;
         Accesses reads(50, blanking);
         for (uint64_t k = 0; k < reads.size(); ++k)
             if (start) reads[k].time = *start + k * poll;
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(first), reads.begin(), reads.end());
     },
     kBochsClock},
    {"ExtraWriteOutsideTheVga", true, true, false,
     [](Accesses& a) {
         const size_t at = Port(a, 5, 0x3D4, true);
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(at), {a[at].step, true, 8, 0x3B4, 0x11});
     }},
    {"TimingExtensionWrite", true, true, true,
     [](Accesses& a) { a.at(Crtc(a, 15, 0x1A, true)).value ^= 0x01; }},
    {"TimingExtensionRead", true, true, false,
     [](Accesses& a) { a.at(Crtc(a, 15, 0x25, false)).value ^= 0x04; }},
    {"SynthesiserWord", true, true, true,
     [](Accesses& a) {
         size_t at = Nth(a, 15, 0, [](const auto& x, uint8_t) {
             return x.write && x.port == 0x3D0 && x.bits == 32 && x.value == kPixelSynthesiser;
         });
         while (!(a.at(at).write && a.at(at).bits == 16))
             ++at;
         a.at(at).value ^= 0x0100;
     }},
    {"AnotherSynthesisersAddress", true, true, false,
     [](Accesses& a) {
         a.at(Nth(a, 15, 0, [](const auto& x, uint8_t) {
              return x.write && x.port == 0x3D0 && x.bits == 32 && x.value == kPixelSynthesiser;
          })).value = kMemorySynthesiser;
     }},
    {"ProbeBusWrite", true, true, false,
     [](Accesses& a) { a.at(Crtc(a, 1, 0x3F, true, 10)).value ^= 0x01; }},
    {"ProbeBusRead", true, true, false,
     [](Accesses& a) { a.at(Crtc(a, 1, 0x3E, false, 5)).value ^= 0x08; }},
    // QEMU's bus line read high where the library drove it low: the board's released line reads
    // so too, but QEMU reads back what was driven.
    {"ProbeBusReadAsTheBoards", true, false, false,
     [](Accesses& a) { a.at(Crtc(a, 1, 0x3E, false)).value |= 0x08; }},
    {"ProbeShortened", true, true, false,
     [](Accesses& a) {
         const auto from = a.begin() + static_cast<std::ptrdiff_t>(Crtc(a, 1, 0x3F, true, 10));
         a.erase(from, from + 200);
     }},
    {"LineOffsetWrite", true, true, false,
     [](Accesses& a) { a.at(Crtc(a, 2, 0x13, true)).value ^= 0x01; }},
    {"ExtraRead", true, true, false,
     [](Accesses& a) {
         const size_t at = Port(a, 2, 0x3D5, false);
         a.insert(a.begin() + static_cast<std::ptrdiff_t>(at) + 1, a.at(at));
     },
     kBothClocks},
    {"MissingWrite", true, true, false,
     [](Accesses& a) {
         a.erase(a.begin() + static_cast<std::ptrdiff_t>(Port(a, 2, 0x3D5, true)));
     }},
};

// Each edit on each machine's trace where it applies: the comparison fails, and says at which
// step.
TEST(Machines, EditedTracesAreReported) {
    struct Run {
        const char* name;
        ruziru_qemu::Machine machine;
        const KernelOutput& output;
    };
    const Run runs[] = {{"QEMU", ruziru_qemu::Machine::Qemu, QemuElf().output},
                        {"Bochs", ruziru_qemu::Machine::Bochs, BochsElf().output}};
    const board::BoardOptions options = ruziru_qemu::QemuLikeBoard();
    for (const Run& run : runs) {
        ASSERT_TRUE(run.output.finished) << run.name;
        const ruziru_qemu::ScriptRun& emulator = run.output.run;
        const ruziru_qemu::ScriptRun board = ruziru_qemu::RunGivenReads(options, emulator);
        EXPECT_TRUE(
            ruziru_qemu::ReportComparison(ruziru_qemu::CompareRuns(board, emulator), run.machine)
                .holds);
        for (const Edit& edit : kEdits) {
            for (const bool on_board : {false, true}) {
                if (on_board
                        ? !edit.board
                        : !(run.machine == ruziru_qemu::Machine::Qemu ? edit.qemu : edit.bochs))
                    continue;
                SCOPED_TRACE(fmt::format("{} on {}", edit.name, on_board ? "the board" : run.name));
                ruziru_qemu::ScriptRun edited = on_board ? board : emulator;
                try {
                    edit.apply(edited.accesses);
                } catch (const EditDoesNotApply&) {
                    continue;
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
                const ruziru_qemu::TraceComparison comparison =
                    on_board ? ruziru_qemu::CompareRuns(edited, emulator, options.bus_ns)
                             : ruziru_qemu::CompareWithReplay(options, edited);
                const auto report = ruziru_qemu::ReportComparison(comparison, run.machine);
                EXPECT_FALSE(report.holds) << report.text;
                // Where: a row of the differences, the partings or the faults.
                const bool located =
                    std::any_of(comparison.reads.begin(), comparison.reads.end(),
                                [&](const auto& r) {
                                    return !r.agree &&
                                           ruziru_qemu::FindVerdict(r, run.machine) == nullptr;
                                }) ||
                    !comparison.divergences.empty() || !comparison.faults.empty() ||
                    !ruziru_qemu::StatusModelBreak(comparison, run.machine).empty() ||
                    !ruziru_qemu::SharedReadModelBreak(comparison, run.machine).empty() ||
                    !ruziru_qemu::DelayModelBreak(comparison, run.machine).empty() ||
                    !ruziru_qemu::ClockModelBreak(comparison, run.machine).empty();
                EXPECT_TRUE(located) << report.text;
                const ClockSees clock =
                    run.machine == ruziru_qemu::Machine::Qemu ? kQemuClock : kBochsClock;
                if (!on_board && (edit.clock & clock) != 0) {
                    EXPECT_NE(ruziru_qemu::ClockModelBreak(comparison, run.machine), "")
                        << "the clock does not see it";
                }
            }
        }
    }
}

}  // namespace

namespace {

// The timer checks the library's delays never make, on the board, QEMU and Bochs, each field
// with what the 8254 data sheet and the PC/AT give. Printed for the document; a field where the
// board differs from what the hardware does fails.
TEST(Machines, TimerChecksFollowTheHardware) {
    const ruziru_qemu::ScriptRun board =
        ruziru_qemu::RunScriptOnBoard(ruziru_qemu::QemuLikeBoard());
    ASSERT_FALSE(board.timer_checks.empty());
    ASSERT_FALSE(QemuElf().output.run.timer_checks.empty());
    ASSERT_FALSE(BochsElf().output.run.timer_checks.empty());
    const json ours = json::parse(board.timer_checks)["timer_checks"];
    const json qemu = json::parse(QemuElf().output.run.timer_checks)["timer_checks"];
    const json bochs = json::parse(BochsElf().output.run.timer_checks)["timer_checks"];
    std::cout << "| check | board | QEMU | Bochs |\n|---|---|---|---|\n";
    for (const auto& [name, value] : ours.items())
        std::cout << "| " << name << " | " << value << " | " << qemu[name] << " | " << bochs[name]
                  << " |\n";
    // Mode 3's output is a square wave of the reload's period: a long poll sees it change.
    EXPECT_EQ(ours["output_in_long_poll"], "changes");
    // It changes at each reload and only there, on every machine.
    for (const json* checks : {&ours, &qemu, &bochs})
        EXPECT_EQ((*checks)["output_against_counts"], "follows");
    // With the gate low the count stands and the output is high (8254 data sheet, mode 3), as
    // Bochs has it; QEMU's count runs on.
    EXPECT_EQ(ours["output_with_gate_low"], 1);
    EXPECT_EQ(ours["count_with_gate_low"], "holds");
    EXPECT_EQ(bochs["count_with_gate_low"], "holds");
    // On the PC/AT, port 0x61 reads back bits 0-3 as written (bit 2 the RAM parity check
    // enable, bit 3 the I/O channel check enable; IBM PC/AT Technical Reference, system board
    // port 61h). Both emulators read 0 there: their port 0x61 models only the gate, the
    // speaker and bits 4 and 5.
    EXPECT_EQ(ours["bits_2_3_read_back"], "0xc");
}

}  // namespace

namespace {

// The VGA and 8254 checks the library never makes, on the board, QEMU and Bochs. The board must
// answer as the VGA's and the 8254's documentation say; where the emulators differ from each
// other, the verdict says which one the documentation supports. Printed for the document.
TEST(Machines, PcPartsFollowTheHardware) {
    const ruziru_qemu::ScriptRun board =
        ruziru_qemu::RunScriptOnBoard(ruziru_qemu::QemuLikeBoard());
    ASSERT_FALSE(board.pc_parts_checks.empty());
    ASSERT_FALSE(QemuElf().output.run.pc_parts_checks.empty());
    ASSERT_FALSE(BochsElf().output.run.pc_parts_checks.empty());
    const json ours = json::parse(board.pc_parts_checks)["pc_parts_checks"];
    const json qemu = json::parse(QemuElf().output.run.pc_parts_checks)["pc_parts_checks"];
    const json bochs = json::parse(BochsElf().output.run.pc_parts_checks)["pc_parts_checks"];
    // What the documentation gives for each check: an 8-bit VGA on an 8-bit bus splits a word
    // read into the index and the data; the 8254 data sheet's read-back gives the status
    // (output high, no null count, control word 0x36 of a square wave just loaded) before the
    // latched count; the attribute index reads back at 0x3C0 and its data at 0x3C1, and a read
    // of input status 1 sets the flip-flop to the index; 0x3CC reads the miscellaneous output
    // (0x67, the text mode's, on all three); the VGA's palette DAC writes an entry after its
    // third byte.
    const struct {
        const char* check;
        json documented;
    } checks[] = {
        {"word_read_at_0x3d4", "index and data"},
        {"word_read_at_0x3c4", "index and data"},
        {"read_back_status", "0xb6"},
        {"read_back_count", "latched"},
        {"read_back_order", "status first"},
        {"attribute_index_read", "0x31"},
        {"attribute_data_read", "0x2a"},
        {"attribute_flip_flop", "reset by 0x3da"},
        {"misc_output_read", "0x67"},
        {"dac_partial_write", "held until the third byte"},
    };
    std::cout << "| check | board | QEMU | Bochs | verdict |\n|---|---|---|---|---|\n";
    for (const auto& c : checks) {
        const json& b = ours[c.check];
        const json& q = qemu[c.check];
        const json& x = bochs[c.check];
        const char* verdict = b == q && q == x    ? "agree"
                              : q == x            ? "the board alone differs"
                              : b == c.documented ? "the emulators differ; the board as documented"
                                                  : "the board against the documentation";
        std::cout << "| " << c.check << " | " << b << " | " << q << " | " << x << " | " << verdict
                  << " |\n";
        EXPECT_EQ(b, c.documented) << c.check;
    }
}

}  // namespace

namespace {

// A replay past its bound fails with where, not by running on until memory runs out (here the
// emulator's run has no access, so the board answers for itself from the first).
TEST(Replay, AStepPastTheBoundEndsWithWhere) {
    try {
        ruziru_qemu::RunGivenReads(ruziru_qemu::QemuLikeBoard(), {}, 1000);
        ADD_FAILURE() << "no bound";
    } catch (const ruziru_qemu::ReplayBoundError& e) {
        EXPECT_NE(std::string(e.what()).find("step 1: the board's run passed 1000 accesses"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
