// The display timing the CRT controller produces, decoded from its registers the way a VGA CRTC
// counts: character cells of 8 pixels horizontally, scan lines vertically, with the overflow
// bits the controller keeps in its extension registers 0x25 and 0x2D.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace board {

class Board;

struct DisplayTiming {
    uint32_t h_active = 0;      // pixels displayed per line
    uint32_t h_total = 0;       // pixels per line
    uint32_t h_sync_start = 0;  // pixel at which the sync starts, counted from the first active one
    uint32_t h_sync_width = 0;  // pixels
    uint32_t v_active = 0;      // scan lines displayed per frame
    uint32_t v_total = 0;       // scan lines per frame
    uint32_t v_sync_start = 0;  // scan line at which the sync starts, from the first active one
    uint32_t v_sync_width = 0;  // scan lines
    bool double_scan = false;   // every character row scanned twice (CRTC 0x09 bit 7)
    uint32_t pixel_clock = 0;   // Hz; 0 when the synthesiser is stopped

    bool operator==(const DisplayTiming&) const = default;
};

// Where the beam is: pixel within the line and scan line within the frame.
struct ScanPosition {
    uint32_t x;
    uint32_t line;
};

DisplayTiming decode_display_timing(const std::array<uint8_t, 256>& crtc, uint32_t pixel_clock);

// What the board's CRTC and its pixel synthesiser (0x680508) hold at this moment.
DisplayTiming programmed_display_timing(Board& board);

// The beam position at a virtual time, the controller having scanned this timing since time 0;
// none when the pixel clock is stopped (nothing is scanned).
std::optional<ScanPosition> scan_position(const DisplayTiming& timing, uint64_t ns);

bool in_active_display(const DisplayTiming& timing, const ScanPosition& position);

// The latest time not after ns at which the beam was inside the active display; none when it
// never was (stopped clock, or an empty picture).
std::optional<uint64_t> last_active_time(const DisplayTiming& timing, uint64_t ns);

}  // namespace board
