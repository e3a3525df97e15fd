// An X11 mode line in the layout of the cvt and gtf utilities, so that `xrandr --newmode` takes
// the second line as it is:
//   # 800x600 60.33 Hz (record 25) hsync: 37.89 kHz; pclk: 40.01 MHz
//   Modeline "800x600_60.00"   40.01  800 840 968 1056  600 601 605 628
#pragma once

#include <cstdint>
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

// "# WxH R Hz (how) hsync: L kHz; pclk: C MHz".
std::string ModelineComment(const X11Modeline& m, const std::string& how);
// "Modeline "WxH_R"  C  h h h h  v v v v[ DoubleScan]", named for the refresh rate asked for;
// the clock in MHz takes six places, as the cvt utility prints it.
std::string ModelineLine(const X11Modeline& m, uint32_t asked_hz);

}  // namespace tool
