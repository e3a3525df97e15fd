// An X11 mode line in the layout of the cvt and gtf utilities, so that `xrandr --newmode` takes
// the second line without its first word:
//   # 800x600 60.33 Hz (record 25) hsync: 37.89 kHz; pclk: 40.01 MHz
//   Modeline "800x600_60.33"   40.01  800 840 968 1056  600 601 605 628
// The library's timings carry no sync polarity, so the line has no +hsync/-vsync flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tool {

struct X11Modeline {
    // hdisp, hsyncstart, hsyncend, htotal and the same for the vertical, which a double-scanned
    // timing gives in the lines of the picture (halved).
    uint32_t horizontal[4];
    uint32_t vertical[4];
    uint32_t pixel_clock;  // Hz
    bool double_scan;
    double frame_hz;  // what the timing really gives
    double line_khz;
};

// How the comment names a timing of the library's GTF generator: its sync sits in the middle of
// the blanking and the vertical sync starts on the line after the picture, so it differs from
// what the gtf utility prints for the same mode.
inline constexpr const char* kLibraryGtf =
    "the library's GTF: sync centred, no vertical front porch, not the gtf utility's";

// "# WxH R Hz (how) hsync: L kHz; pclk: C MHz".
std::string ModelineComment(const X11Modeline& m, const std::string& how);
// "Modeline "WxH_R"  C  h h h h  v v v v[ DoubleScan]", named for the frame rate the timing
// has (R to two decimals, as in the comment); the clock in MHz takes six places, as the cvt
// utility prints it.
std::string ModelineLine(const X11Modeline& m);
// Why an X server would refuse the line, or nothing: each axis must have a picture and rise
// from it to the sync start, the sync end and the total.
std::optional<std::string> ModelineFault(const X11Modeline& m);

}  // namespace tool
