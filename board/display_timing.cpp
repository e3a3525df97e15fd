#include "board/display_timing.h"

#include <algorithm>

#include "board/board.h"
#include "board/register_window.h"
#include "board/vga.h"
#include "board/vga_registers.h"

namespace board {

namespace {
constexpr uint32_t kCellPixels = 8;
constexpr uint64_t kNsPerSecond = 1000000000;

uint32_t bit(uint8_t value, unsigned n) {
    return (uint32_t{value} >> n) & 1u;
}

// The first counter value after start whose low bits equal the end register's: the VGA ends a
// retrace by comparing only those bits, so a width of 0 counts the full modulus.
uint32_t retrace_width(uint32_t start, uint32_t end_bits, uint32_t modulus) {
    uint32_t width = (end_bits - start) & (modulus - 1);
    return width == 0 ? modulus : width;
}

// floor(ns x clock / 1e9) and its inverse, split at whole seconds so that no product leaves
// 64 bits (no 128-bit type on the 32-bit build).
uint64_t pixels_scanned(const DisplayTiming& timing, uint64_t ns) {
    const uint64_t clock = timing.pixel_clock;
    return ns / kNsPerSecond * clock + ns % kNsPerSecond * clock / kNsPerSecond;
}

uint64_t pixel_start_ns(const DisplayTiming& timing, uint64_t pixel) {
    const uint64_t clock = timing.pixel_clock;
    return pixel / clock * kNsPerSecond + pixel % clock * kNsPerSecond / clock;
}
}  // namespace

DisplayTiming decode_display_timing(const std::array<uint8_t, 256>& crtc, uint32_t pixel_clock) {
    const uint8_t overflow = crtc[vga::kCrtcOverflow];
    const uint8_t vertical_high = crtc[vga::kCrtcVerticalHigh];
    const uint8_t horizontal_high = crtc[vga::kCrtcHorizontalHigh];

    // Horizontal registers count character cells: total less 5, display end less 1.
    uint32_t total_cells = (bit(horizontal_high, 0) << 8 | crtc[vga::kCrtcHTotal]) + 5;
    uint32_t active_cells = (bit(horizontal_high, 1) << 8 | crtc[vga::kCrtcHDisplayEnd]) + 1;
    uint32_t sync_cell = bit(horizontal_high, 3) << 8 | crtc[vga::kCrtcHSyncStart];
    uint32_t sync_cells = retrace_width(sync_cell, crtc[vga::kCrtcHSyncEnd] & 0x1F, 32);

    // Vertical registers count scan lines: total less 2, display end less 1.
    uint32_t total_lines = (bit(vertical_high, 0) << 10 | bit(overflow, 5) << 9 |
                            bit(overflow, 0) << 8 | crtc[vga::kCrtcVTotal]) +
                           2;
    uint32_t active_lines = (bit(vertical_high, 1) << 10 | bit(overflow, 6) << 9 |
                             bit(overflow, 1) << 8 | crtc[vga::kCrtcVDisplayEnd]) +
                            1;
    uint32_t sync_line = bit(vertical_high, 2) << 10 | bit(overflow, 7) << 9 |
                         bit(overflow, 2) << 8 | crtc[vga::kCrtcVSyncStart];

    DisplayTiming timing;
    timing.h_total = total_cells * kCellPixels;
    timing.h_active = active_cells * kCellPixels;
    timing.h_sync_start = sync_cell * kCellPixels;
    timing.h_sync_width = sync_cells * kCellPixels;
    timing.v_total = total_lines;
    timing.v_active = active_lines;
    timing.v_sync_start = sync_line;
    timing.v_sync_width = retrace_width(sync_line, crtc[vga::kCrtcVSyncEnd] & 0x0F, 16);
    timing.double_scan = (crtc[vga::kCrtcMaxScanLine] & vga::kCrtcDoubleScanBit) != 0;
    timing.pixel_clock = pixel_clock;
    return timing;
}

DisplayTiming programmed_display_timing(Board& board) {
    return decode_display_timing(board.vga().crtc_registers(), board.window().synthesiser_hz(2));
}

std::optional<ScanPosition> scan_position(const DisplayTiming& timing, uint64_t ns) {
    if (timing.pixel_clock == 0) return std::nullopt;
    uint64_t frame_pixels = uint64_t{timing.h_total} * timing.v_total;
    uint64_t in_frame = pixels_scanned(timing, ns) % frame_pixels;
    return ScanPosition{static_cast<uint32_t>(in_frame % timing.h_total),
                        static_cast<uint32_t>(in_frame / timing.h_total)};
}

bool in_active_display(const DisplayTiming& timing, const ScanPosition& position) {
    return position.x < timing.h_active && position.line < timing.v_active;
}

std::optional<uint64_t> last_active_time(const DisplayTiming& timing, uint64_t ns) {
    auto position = scan_position(timing, ns);
    if (!position) return std::nullopt;
    uint32_t active_width = std::min(timing.h_active, timing.h_total);
    uint32_t active_height = std::min(timing.v_active, timing.v_total);
    if (active_width == 0 || active_height == 0) return std::nullopt;
    if (in_active_display(timing, *position)) return ns;

    // Pixels back to the last active one: the end of this line's picture, or of the frame's.
    uint64_t back;
    if (position->line < active_height) {
        back = position->x - (active_width - 1);
    } else {
        uint64_t in_frame = uint64_t{position->line} * timing.h_total + position->x;
        uint64_t last_in_frame = uint64_t{active_height - 1} * timing.h_total + active_width - 1;
        back = in_frame - last_in_frame;
    }
    uint64_t last_pixel = pixels_scanned(timing, ns) - back;
    // The last nanosecond of that pixel.
    uint64_t end = pixel_start_ns(timing, last_pixel + 1);
    return end == 0 ? 0 : std::min(end - 1, ns);
}

}  // namespace board
