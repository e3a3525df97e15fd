/*
 * Formats a timing as mode line text and, separately, checks that its numbers rise along each
 * axis. The two formatters print whatever they are given, so a caller that needs a usable line has
 * to ask ModelineFault as well.
 */
#include "x11_modeline.h"

#include <fmt/format.h>

namespace tool {

namespace {

std::optional<std::string> AxisFault(const uint32_t (&f)[4], const char* axis, const char* unit) {
    if (f[0] == 0) return fmt::format("the {} picture is empty", axis);
    // Equality passes, so a sync starting right at the picture's end (600 600 603 628) is no
    // fault.
    if (f[1] < f[0])
        return fmt::format("the {} sync starts at {}, inside the picture of {} {}", axis, f[1],
                           f[0], unit);
    // Tested before the sync's own order: 800 840 830 820 is reported as running past the total.
    if (f[3] < f[2])
        return fmt::format("the {} sync ends at {}, past the total of {} {}", axis, f[2], f[3],
                           unit);
    if (f[2] < f[1]) return fmt::format("the {} sync ends before it starts", axis);
    return std::nullopt;
}

}  // namespace

std::string ModelineComment(const X11Modeline& m, const std::string& how) {
    return fmt::format("# {}x{} {:.2f} Hz ({}) hsync: {:.2f} kHz; pclk: {:.2f} MHz",
                       m.horizontal[0], m.vertical[0], m.frame_hz, how, m.line_khz,
                       m.pixel_clock / 1e6);
}

std::string ModelineLine(const X11Modeline& m) {
    const uint32_t* h = m.horizontal;
    const uint32_t* v = m.vertical;
    // The clock is padded on the left, so 40.01 gains one space and 148.50 none.
    return fmt::format("Modeline \"{}x{}_{:.2f}\"  {:6.2f}  {} {} {} {}  {} {} {} {}{}", h[0], v[0],
                       m.frame_hz, m.pixel_clock / 1e6, h[0], h[1], h[2], h[3], v[0], v[1], v[2],
                       v[3], m.double_scan ? " DoubleScan" : "");
}

std::optional<std::string> ModelineFault(const X11Modeline& m) {
    // A horizontal fault hides a vertical one.
    if (auto fault = AxisFault(m.horizontal, "horizontal", "pixels")) return fault;
    return AxisFault(m.vertical, "vertical", "lines");
}

}  // namespace tool
