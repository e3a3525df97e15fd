// The board firmware's mode set, which the miniport runs for MiniportSetMode before the library
// programs its own timing: the board chooses a timing of its own for the request (a VESA CVT
// timing for a monitor mode, a fixed TV timing for a TV mode) and writes it into the CRTC, the
// line offset and the pixel synthesiser, as the board's BIOS would.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace board {

class Board;

// The eight ModeRequest words the miniport receives.
using ModeSetRequest = std::array<uint32_t, 8>;
// The words of a request that the firmware reads.
enum ModeSetRequestWord : unsigned {
    kRequestWidth = 0,
    kRequestHeight = 1,
    kRequestBitsPerPixel = 2,
    kRequestPitchPixels = 3,
    kRequestPitchBytes = 5,
    kRequestRefresh = 6,
    kRequestOutputFlags = 7,
};

// A timing in the figures of an X11 modeline: sync positions count from the first active pixel
// or line, zero-based; vertical figures are the scan lines the CRTC counts (a double-scanned
// 200-line picture is 400).
struct FirmwareTiming {
    uint32_t h_active = 0;
    uint32_t h_sync_start = 0;
    uint32_t h_sync_end = 0;
    uint32_t h_total = 0;
    uint32_t v_active = 0;
    uint32_t v_sync_start = 0;
    uint32_t v_sync_end = 0;
    uint32_t v_total = 0;
    bool double_scan = false;
    uint32_t pixel_clock = 0;  // Hz, as wanted; the synthesiser makes the nearest clock it can

    bool operator==(const FirmwareTiming&) const = default;
};

// The timing the firmware chooses for a request; none when it has none (an empty picture, or
// one the CRTC cannot hold).
std::optional<FirmwareTiming> firmware_timing(const ModeSetRequest& request);

// Programs the board for the request; false, with nothing written, when the firmware has no
// timing for it. Every register written costs one bus access of time and counts as one.
bool firmware_mode_set(Board& board, const ModeSetRequest& request);

}  // namespace board
