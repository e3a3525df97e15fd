// The tool's hardware report: the board's registers as the library's start left them, read
// without a port access.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace {

using nlohmann::json;
using tool_support::RunTool;

TEST(HardwareCommand, ReportsTheRegistersTheProbesLeft) {
    auto run = RunTool({"--json", "--no-monitor", "--memory-type-bits", "0x08", "hardware"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    ASSERT_EQ(report["crtc"].size(), 256u);
    EXPECT_EQ(report["crtc"][0x11].get<int>() & 0x80, 0);  // unlocked by the probes
    EXPECT_EQ(report["sequencer"], json({3, 1, 15, 0, 14, 0, 0x57, 0}));
    const json& window = report["window"];
    EXPECT_EQ(window["1048576"], 0x08);         // 0x100000, the straps
    EXPECT_EQ(window["1049092"], 0xC1015273u);  // 0x100204, fixed on 8 MiB
    EXPECT_EQ(window["6817280"], 1u << 17);     // 0x680600: no monitor
    EXPECT_EQ(window["1052672"], 0);            // 0x101000
    EXPECT_EQ(report["pll_hz"], json({0, 110023909, 25176133}));
    EXPECT_EQ(report["board_state"].get<int>() & 0x01, 1);
}

TEST(HardwareCommand, LooksWithoutTouchingTheBoard) {
    auto run = RunTool({"--json", "script"}, "init\nhardware\nhardware\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[1].contains("cost"));
    lines[1].erase("command");
    lines[2].erase("command");
    EXPECT_EQ(lines[1], lines[2]);
    EXPECT_EQ(lines[1]["window"]["6817280"], 0);  // the default board has a monitor
}

}  // namespace
