// The port trace's file against the lines the trace wrote with printf-style formatting: the
// same bytes for every access of a long run, written a block at a time, and for the edges of
// every field.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/trace.h"
#include "fixture.h"
#include "platform/platform.h"
#include "tool_support.h"

namespace {

using board::PortAccess;
using board::Trace;

// The line as the trace formatted it with snprintf.
std::string ByPrintf(const PortAccess& access) {
    char line[80];
    std::snprintf(line, sizeof line, "%" PRIu64 " %s%u %x %x\n", access.ns,
                  access.write ? "out" : "in", unsigned{access.bits}, unsigned{access.port},
                  access.value);
    return line;
}

std::string Formatted(Trace& trace, const PortAccess& access) {
    char line[Trace::kMaxLine];
    return std::string(line, trace.format(access, line));
}

TEST(Trace, EveryFieldsEdgesAsPrintfWroteThem) {
    std::vector<uint64_t> times = {0, UINT64_MAX, UINT64_MAX - 1};
    for (uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10)
        for (uint64_t t : {power - 1, power, power + 1, 9 * power, 10 * power - 1})
            times.push_back(t);
    const std::vector<uint32_t> values = {
        0,         1,         9,          0xa,        0xf,        0x10,       0xff,      0x100,
        0xabc,     0xfff,     0x1000,     0xffff,     0x10000,    0xfffff,    0x100000,  0xffffff,
        0x1000000, 0xfffffff, 0x10000000, 0x7fffffff, 0x80000000, 0xdeadbeef, 0xffffffff};
    Trace trace;  // each time after a different one, so none takes digits from the line before
    for (uint64_t t : times)
        for (bool write : {false, true})
            for (uint8_t bits : {uint8_t{0}, uint8_t{8}, uint8_t{16}, uint8_t{32}, uint8_t{255}})
                for (uint32_t value : values) {
                    const PortAccess access{t, write, bits, static_cast<uint16_t>(value), value};
                    ASSERT_EQ(Formatted(trace, access), ByPrintf(access));
                }
}

// Times that follow each other as a board's do, by steps that repeat (each line's digits then
// come from the line before's), that change, that carry through every digit and across 10^8,
// and that go back or wrap past 2^64.
TEST(Trace, TimesCarriedFromTheLineBeforeAsPrintfWroteThem) {
    const uint64_t starts[] = {0,
                               99999000,
                               99999999,
                               1999999000,
                               123456789999990000,
                               UINT64_MAX - 5000000000,
                               UINT64_MAX - 2500};
    const uint64_t steps[] = {0, 1, 7, 1000, 99999, 999999, 12345678, 99999999, 100000000};
    Trace trace;
    for (uint64_t start : starts)
        for (uint64_t step : steps) {
            uint64_t t = start;
            for (int line = 0; line < 400; ++line, t += step + (line % 100 == 99 ? 1 : 0)) {
                const PortAccess access{t, line % 2 == 0, 8, 0x3d4, static_cast<uint32_t>(line)};
                ASSERT_EQ(Formatted(trace, access), ByPrintf(access)) << start << " + " << step;
            }
            const PortAccess back{start / 2, false, 8, 0x42, 0};
            ASSERT_EQ(Formatted(trace, back), ByPrintf(back));
        }
}

class TraceFile : public testing_support::BoardTest {};

// Initialise and a TV mode set, 80,000 and more lines past the first block, then accesses of
// every width with wide values: the file holds every recorded access as printf wrote it.
TEST_F(TraceFile, ALongRunIsTheLinesPrintfWrote) {
    tool_support::ScratchDir dir;
    board::BoardOptions options;
    options.monitor = false;
    options.trace_path = (dir / "trace").string();
    MakeBoard(options);
    board().trace().set_recording(true);
    ASSERT_EQ(Initialise(), RuziruInitialised);
    ModeRequest request{640, 480, 8, 0, 0, 0, 60, 0};
    ASSERT_GE(Call(RuziruSetMode, 0, &request), 0);
    PortWrite16(0x3C4, 0xFFFF);
    PortWrite32(0x3D0, 0xFEDCBA98);
    PortRead32(0x3D0);
    board().in_any_way(0x3C4, 16);
    board().close_outputs();

    std::string expected;
    for (const PortAccess& access : board().trace().recorded())
        expected += ByPrintf(access);
    EXPECT_GT(board().trace().recorded().size(), 80000u);
    const std::string written = tool_support::ReadFile(dir / "trace");
    EXPECT_SAME_SEQUENCE(written, expected);
}

}  // namespace
