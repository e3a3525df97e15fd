/*
 * Carries out a mode set as the board's own firmware would: it derives a timing from the request,
 * lays it out as CRTC register values, then writes those, the line offset and the pixel
 * synthesiser. Every check that can refuse the request comes before the first write, so a false
 * result means nothing was written here. FirmwareWriter makes all the writes and charges each one
 * as a bus access, which keeps them out of the trace.
 */
#include "board/firmware_mode_set.h"

#include <algorithm>
#include <array>

#include "board/board.h"
#include "board/register_window.h"
#include "board/synthesiser_search.h"
#include "board/vga.h"
#include "board/vga_registers.h"

namespace board {

namespace {

// One CRTC register as the firmware sets it: the bits of keep belong to other functions (line
// compare, interrupts, memory refresh) and stay as the register holds them.
struct CrtcWrite {
    uint8_t index;
    uint8_t value;
    // With the default of zero the whole register is replaced.
    uint8_t keep = 0;
};

constexpr unsigned kMaxLineOffset = 0x7FF;  // 11 bits

// Moves bit n of value to position to: bit(0x2DF, 9, 6) gives 0x40.
uint8_t bit(uint32_t value, unsigned n, unsigned to) {
    return static_cast<uint8_t>(((value >> n) & 1u) << to);
}
uint8_t low8(uint32_t value) {
    return static_cast<uint8_t>(value);
}

// The timing in the CRTC's layout: horizontal figures in 8-pixel cells with their bit 8 in
// 0x2D, vertical ones in scan lines with bits 8 and 9 in the overflow register 0x07 (and 0x09)
// and bit 10 in 0x25. None when a figure does not fit its register.
std::optional<std::array<CrtcWrite, 17>> crtc_writes(const FirmwareTiming& t) {
    // Division drops part cells, so a sync narrower than 8 pixels becomes 0 cells and is refused
    // below.
    const uint32_t total_cells = t.h_total / 8;
    const uint32_t active_cells = t.h_active / 8;
    const uint32_t sync_cell = t.h_sync_start / 8;
    const uint32_t sync_cells = (t.h_sync_end - t.h_sync_start) / 8;
    // The arithmetic is unsigned, so a total under 5 cells would wrap; the test for at least 6
    // comes first. The sync is limited to 31 cells because its end is compared in 5 bits, where 32
    // would look like 0.
    const bool horizontal_fits = active_cells >= 1 && total_cells >= 5 + 1 &&
                                 total_cells - 5 <= 0x1FF && active_cells <= 0x200 &&
                                 sync_cell <= 0x1FF && t.h_sync_end > t.h_sync_start &&
                                 sync_cells >= 1 && sync_cells <= 31;
    const bool vertical_fits = t.v_active >= 1 && t.v_total >= 2 && t.v_total - 2 <= 0x7FF &&
                               t.v_active - 1 <= 0x7FE && t.v_sync_start <= 0x7FF &&
                               t.v_sync_end > t.v_sync_start &&
                               t.v_sync_end - t.v_sync_start <= 15 && t.v_total >= t.v_active;
    if (!horizontal_fits || !vertical_fits) return std::nullopt;

    // For 640 of 800 pixels with sync from 656 to 752, the cells are 80, 100, 82 and 12. That
    // gives ht 95, hd 79, hbe 99 and hre 94 & 0x1F = 30.
    const uint32_t ht = total_cells - 5;
    const uint32_t hd = active_cells - 1;
    const uint32_t hbe = (total_cells - 1) & 0x7F;
    const uint32_t hre = (sync_cell + sync_cells) & 0x1F;
    const uint32_t vt = t.v_total - 2;
    const uint32_t vd = t.v_active - 1;
    const uint32_t vrs = t.v_sync_start;
    // Only the low 8 bits of the blanking end are stored, so the blank is capped at 128 lines to
    // keep the end distinct from the start. With 480 of 525 lines it is 479 + 45 = 524, stored as
    // 0x0C.
    const uint32_t vbe = vd + std::min(t.v_total - t.v_active, 128u);
    const uint32_t vre = t.v_sync_end & 0x0F;

    // Blanking starts where the display ends, so vd supplies both sets of high bits. With vt 523,
    // vd 479 and vrs 490 this gives 0x2E.
    const uint8_t overflow = bit(vrs, 9, 7) | bit(vd, 9, 6) | bit(vt, 9, 5) | bit(vd, 8, 3) |
                             bit(vrs, 8, 2) | bit(vd, 8, 1) | bit(vt, 8, 0);
    const uint8_t max_scan = (t.double_scan ? 0x80 : 0) | bit(vd, 9, 5);
    const uint8_t extension = t.h_active < 1280 ? 0x06 : 0x02;
    const uint8_t vertical_high =
        bit(hbe, 6, 4) | bit(vd, 10, 3) | bit(vrs, 10, 2) | bit(vd, 10, 1) | bit(vt, 10, 0);
    const uint8_t horizontal_high =
        bit(sync_cell, 8, 3) | bit(hd, 8, 2) | bit(hd, 8, 1) | bit(ht, 8, 0);

    // clang-format off
    return std::array<CrtcWrite, 17>{{
        {vga::kCrtcHTotal, low8(ht)},
        {vga::kCrtcHDisplayEnd, low8(hd)},
        {vga::kCrtcHBlankStart, low8(hd)},
        {vga::kCrtcHBlankEnd, static_cast<uint8_t>(0x80 | (hbe & 0x1F))},
        {vga::kCrtcHSyncStart, low8(sync_cell)},
        {vga::kCrtcHSyncEnd, static_cast<uint8_t>(bit(hbe, 5, 7) | hre)},
        {vga::kCrtcVTotal, low8(vt)},
        {vga::kCrtcOverflow, overflow, 0x10},
        {vga::kCrtcMaxScanLine, max_scan, 0x40},
        {vga::kCrtcVSyncStart, low8(vrs)},
        {vga::kCrtcVSyncEnd, static_cast<uint8_t>(vga::kCrtcProtectBit | vre), 0x70},
        {vga::kCrtcVDisplayEnd, low8(vd)},
        {vga::kCrtcVBlankStart, low8(vd)},
        {vga::kCrtcVBlankEnd, low8(vbe)},
        {vga::kCrtcClockControl, extension, 0xF9},
        {vga::kCrtcVerticalHigh, vertical_high, 0xE0},
        {vga::kCrtcHorizontalHigh, horizontal_high, 0xF0},
    }};
    // clang-format on
}

// The line length the request grants, in bytes.
uint32_t pitch_bytes(const ModeSetRequest& request) {
    // A pitch in bytes wins over one in pixels, and the width serves when neither is given. Depths
    // round up to whole bytes: 640 pixels at 15 bits make 1280 bytes.
    if (request[kRequestPitchBytes] != 0) return request[kRequestPitchBytes];
    const uint32_t bytes_per_pixel = (request[kRequestBitsPerPixel] + 7) / 8;
    const uint32_t pixels =
        request[kRequestPitchPixels] != 0 ? request[kRequestPitchPixels] : request[kRequestWidth];
    return pixels * bytes_per_pixel;
}

class FirmwareWriter {
  public:
    explicit FirmwareWriter(Board& board) : board_(board) {}

    void crtc(const CrtcWrite& w) {
        // The register is read back first so that the bits in keep survive the write.
        const uint8_t held = board_.vga().crtc(w.index);
        board_.vga().firmware_write_crtc(
            w.index, static_cast<uint8_t>((held & w.keep) | (w.value & ~w.keep)));
        board_.count_firmware_access();
    }

    void window(uint32_t address, uint32_t value) {
        board_.window().firmware_write(address, value);
        board_.count_firmware_access();
    }

    // The offset counts 8-byte units, or 16-byte units while memory is counted in double
    // words.
    void line_offset(uint32_t bytes) {
        const bool double_words =
            (board_.vga().crtc(vga::kCrtcUnderline) & vga::kCrtcDoubleWordBit) != 0;
        // A line of 1280 bytes is 160 units of 8 bytes, or 80 of 16.
        const uint32_t offset = (double_words ? bytes / 16 : bytes / 8) & kMaxLineOffset;
        crtc({vga::kCrtcOffset, low8(offset)});
        // Offset bits 8 to 10 go to bits 5 to 7 here, and the low five bits are kept.
        crtc({vga::kCrtcOffsetHigh, static_cast<uint8_t>((offset >> 8) << 5), 0x1F});
    }

  private:
    Board& board_;
};
}  // namespace

bool firmware_mode_set(Board& board, const ModeSetRequest& request) {
    const std::optional<FirmwareTiming> timing = firmware_timing(request);
    if (!timing) return false;
    const std::optional<std::array<CrtcWrite, 17>> writes = crtc_writes(*timing);
    if (!writes) return false;

    FirmwareWriter firmware(board);
    for (const CrtcWrite& w : *writes)
        firmware.crtc(w);
    // The unit depends on the underline register, which the table above does not write, so the
    // setting already in force decides it.
    firmware.line_offset(pitch_bytes(request));
    firmware.window(RegisterWindow::kPixelSynthesiser,
                    nearest_synthesiser_setting(timing->pixel_clock).word());
    return true;
}

}  // namespace board
