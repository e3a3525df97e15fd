#include "x11_modeline.h"

#include <fmt/format.h>

namespace tool {

std::string ModelineComment(const X11Modeline& m, const std::string& how) {
    return fmt::format("# {}x{} {:.2f} Hz ({}) hsync: {:.2f} kHz; pclk: {:.2f} MHz",
                       m.horizontal[0], m.vertical[0], m.frame_hz, how, m.line_khz,
                       m.pixel_clock / 1e6);
}

std::string ModelineLine(const X11Modeline& m, uint32_t asked_hz) {
    const uint32_t* h = m.horizontal;
    const uint32_t* v = m.vertical;
    return fmt::format("Modeline \"{}x{}_{:.2f}\"  {:6.2f}  {} {} {} {}  {} {} {} {}{}", h[0], v[0],
                       static_cast<double>(asked_hz), m.pixel_clock / 1e6, h[0], h[1], h[2], h[3],
                       v[0], v[1], v[2], v[3], m.double_scan ? " DoubleScan" : "");
}

}  // namespace tool
