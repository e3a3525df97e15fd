// The timings the board's firmware programs on a mode set.
#ifndef RUZIRU_HAVE_XCVT
#error "the board's firmware mode set computes its monitor timings with libxcvt (libxcvt-dev)"
#endif

#include <libxcvt/libxcvt.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "board/firmware_mode_set.h"

namespace board {

namespace {

constexpr uint32_t kTvOutput = 0x2;         // OutputFlags bit 1: the mode is for the TV encoder
constexpr uint32_t kDefaultRefresh = 60;    // a request without a rate
constexpr uint32_t kDoubleScanBelow = 400;  // fewer lines than this are scanned twice
constexpr uint32_t kMaxWidth = 4096;        // the CRTC's 9-bit display end in 8-pixel cells
constexpr uint32_t kMaxScanLines = 2047;    // its 11-bit blanking start

// The TV frames: 525 or 625 lines for pictures up to 480 lines, 700 or 750 up to 600 lines.
constexpr uint32_t kTvSmallPicture = 480;
constexpr uint32_t kTvLargePicture = 600;

// A request's frame rate in Hz: the low 8 bits of its refresh word.
uint32_t requested_refresh(const ModeSetRequest& request) {
    uint32_t refresh = request[kRequestRefresh] & 0xFF;
    return refresh == 0 ? kDefaultRefresh : refresh;
}

struct FreeXcvt {
    void operator()(libxcvt_mode_info* info) const { std::free(info); }
};

std::optional<FirmwareTiming> cvt_timing(uint32_t width, uint32_t lines, uint32_t refresh,
                                         bool double_scan) {
    std::unique_ptr<libxcvt_mode_info, FreeXcvt> info(
        libxcvt_gen_mode_info(static_cast<int>(width), static_cast<int>(lines),
                              static_cast<float>(refresh), false, false));
    if (!info) return std::nullopt;
    FirmwareTiming t;
    t.h_active = info->hdisplay;
    t.h_sync_start = info->hsync_start;
    t.h_sync_end = info->hsync_end;
    t.h_total = info->htotal;
    t.v_active = info->vdisplay;
    t.v_sync_start = info->vsync_start;
    t.v_sync_end = info->vsync_end;
    t.v_total = info->vtotal;
    t.double_scan = double_scan;
    // libxcvt counts in kHz; a clock past 32 bits is far beyond the synthesiser anyway.
    t.pixel_clock = static_cast<uint32_t>(
        std::min<uint64_t>(info->dot_clock * 1000, std::numeric_limits<uint32_t>::max()));
    return t;
}

// The firmware's own TV timing: a standard TV frame around the picture, a quarter of the line
// as blanking, and the clock that gives the TV system's frame rate (50 Hz, or 59.94 Hz for
// the 60 Hz system).
std::optional<FirmwareTiming> tv_timing(uint32_t width, uint32_t lines, uint32_t refresh,
                                        bool double_scan) {
    const bool fifty_hz = refresh == 50;
    uint32_t frame;
    if (lines <= kTvSmallPicture)
        frame = fifty_hz ? 625 : 525;
    else if (lines <= kTvLargePicture)
        frame = fifty_hz ? 750 : 700;
    else
        return std::nullopt;
    const uint32_t cells = width / 8;
    FirmwareTiming t;
    t.h_active = cells * 8;
    t.h_total = (cells + cells / 4) * 8;
    t.h_sync_start = t.h_active + 16;
    t.h_sync_end = t.h_sync_start + t.h_total / 80 * 8;
    t.v_active = lines;
    t.v_sync_start = lines + 2;
    t.v_sync_end = t.v_sync_start + 3;
    t.v_total = frame;
    t.double_scan = double_scan;
    const uint64_t frame_pixels = uint64_t{t.h_total} * frame;
    t.pixel_clock =
        static_cast<uint32_t>(fifty_hz ? frame_pixels * 50 : frame_pixels * 60000 / 1001);
    return t;
}
}  // namespace

std::optional<FirmwareTiming> firmware_timing(const ModeSetRequest& request) {
    const uint32_t width = request[kRequestWidth];
    const uint32_t height = request[kRequestHeight];
    if (width < 8 || width > kMaxWidth || height == 0) return std::nullopt;
    // Like a VGA BIOS with its 200-line modes, the firmware scans short pictures twice, which
    // keeps the line rate where monitors and TV encoders expect it.
    const bool double_scan = height < kDoubleScanBelow;
    const uint32_t lines = double_scan ? 2 * height : height;
    if (lines > kMaxScanLines) return std::nullopt;
    const uint32_t refresh = requested_refresh(request);
    if (request[kRequestOutputFlags] & kTvOutput)
        return tv_timing(width, lines, refresh, double_scan);
    return cvt_timing(width, lines, refresh, double_scan);
}

}  // namespace board
