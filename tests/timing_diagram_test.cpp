// The tool's timing diagram: `diagram MODE --svg FILE` draws the programmed timing; the SVG
// renders with rsvg-convert and its text elements label each part with its length.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using tool_support::ReadFile;
using tool_support::RunTool;
using tool_support::ScratchDir;

// The contents of the SVG's <text> elements, in document order. A plain scan: std::regex
// trips GCC's maybe-uninitialized warning in optimised sanitizer builds.
std::vector<std::string> TextElements(const std::string& svg) {
    std::vector<std::string> texts;
    for (size_t open = svg.find("<text"); open != std::string::npos;
         open = svg.find("<text", open + 1)) {
        const size_t start = svg.find('>', open);
        const size_t end = svg.find("</text>", start);
        if (start == std::string::npos || end == std::string::npos) break;
        texts.push_back(svg.substr(start + 1, end - start - 1));
    }
    return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& wanted) {
    for (const auto& t : texts)
        if (t == wanted) return true;
    return false;
}

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
    auto word = [&png](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
               static_cast<uint8_t>(png[at + 3]);
    };
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    return {word(16), word(20)};
}

struct DiagramCase {
    std::string mode;
    std::vector<std::string> labels;
};

void PrintTo(const DiagramCase& c, std::ostream* os) {
    *os << c.mode;
}

// Record 25 and record 37; the vertical front porch counts the blank lines before the sync
// (VFrontPorch less one); a double-scanned mode counts the lines the CRTC scans.
const DiagramCase kDiagrams[] = {
    {"800x600x16@60",
     {"Horizontal: 1056 pixels per line, 37.89 kHz", "active 800 pixels", "front porch 40 pixels",
      "sync 128 pixels", "back porch 88 pixels", "Vertical: 628 lines per frame, 60.33 Hz",
      "active 600 lines", "front porch 1 line", "sync 4 lines", "back porch 23 lines"}},
    {"1024x768x8@60",
     {"active 1024 pixels", "front porch 24 pixels", "sync 136 pixels", "back porch 160 pixels",
      "active 768 lines", "front porch 3 lines", "sync 6 lines", "back porch 29 lines"}},
    {"320x200x8@75", {"active 320 pixels", "active 400 lines"}},
};

class TimingDiagram : public ::testing::TestWithParam<DiagramCase> {};

TEST_P(TimingDiagram, RendersAndLabelsEveryPart) {
    ScratchDir dir;
    const std::string svg = (dir / "timing.svg").string();
    const std::string png = (dir / "timing.png").string();
    auto run = RunTool({"diagram", GetParam().mode, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;

    const testing_support::Subprocess render =
        testing_support::RunSubprocess({"rsvg-convert", svg, "-o", png});
    ASSERT_EQ(render.status, 0) << "rsvg-convert could not render " << svg << ": " << render.err;
    EXPECT_EQ(PngSize(ReadFile(png)), std::make_pair(960u, 400u));

    const std::vector<std::string> texts = TextElements(ReadFile(svg));
    for (const std::string& label : GetParam().labels)
        EXPECT_TRUE(Contains(texts, label)) << label;
}

INSTANTIATE_TEST_SUITE_P(DiagramCommand, TimingDiagram, ::testing::ValuesIn(kDiagrams),
                         [](const auto& case_info) {
                             std::string name = case_info.param.mode;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(DiagramCommand, NeedsAWritableFileAndAMode) {
    ScratchDir dir;
    auto missing = RunTool({"diagram", "800x600x16@60"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--svg"), std::string::npos) << missing.err;

    auto unwritable =
        RunTool({"diagram", "800x600x16@60", "--svg", (dir / "no/such.svg").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_TRUE(unwritable.err.starts_with("error: ")) << unwritable.err;

    const std::string svg = (dir / "refused.svg").string();
    auto refused = RunTool({"diagram", "100x100x24", "--svg", svg});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(std::filesystem::exists(svg));
}

}  // namespace
