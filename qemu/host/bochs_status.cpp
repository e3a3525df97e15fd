/*
 * Keeps a copy of the VGA registers that set the display's timing and answers status reads from
 * times worked out in advance. Each write that changes such a register goes through recalculate,
 * which refills timing_, and read only compares a microsecond with those times. Writes therefore
 * have to be passed in the run's order, each before the reads that follow it. The constructor
 * fills timing_ from the text mode, so a read before any write has times to divide by.
 */
#include "bochs_status.h"

namespace ruziru_qemu {

namespace {

constexpr uint16_t kMiscOutputWrite = 0x3C2;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint8_t kLastCrtc = 0x18;
constexpr uint8_t kProtectedBelow = 0x08;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kLineCompareBit = 0x10;  // the one bit of CRTC 7 the protection leaves
constexpr uint8_t kProtectBit = 0x80;      // CRTC 0x11
constexpr uint8_t kColourBit = 0x01;       // misc output: the CRTC at 0x3Dx
constexpr uint8_t kEightDots = 0x01, kHalfClock = 0x08;  // sequencer 1

// The 80 x 25 text mode of the PC's video BIOS: 720 x 400 at 70 Hz on the 28.322 MHz clock.
constexpr std::array<uint8_t, 0x19> kTextCrtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kTextMiscOutput = 0x67;
constexpr uint8_t kTextClockingMode = 0x00;
// Bochs's dot clocks by the misc output's clock select; it has none for 2 and 3.
constexpr uint32_t kDotClocks[4] = {25'175'000, 28'322'000, 0, 0};

}  // namespace

BochsInputStatus::BochsInputStatus()
    : crtc_(kTextCrtc), clocking_mode_(kTextClockingMode), misc_output_(kTextMiscOutput) {
    recalculate();
}

void BochsInputStatus::write(const StepAccess& a) {
    if (!a.write) return;
    const auto low = static_cast<uint8_t>(a.value);
    const auto high = static_cast<uint8_t>(a.value >> 8);
    switch (a.port) {
        case kMiscOutputWrite:
            misc_output_ = low;
            recalculate();
            break;
        case kSequencerIndex:
            sequencer_index_ = low;
            // A 16-bit write carries the index low and the data high: 0x0E11 at port 0x3D4 selects
            // CRTC 0x11, then stores 0x0E there, which lifts the write protection.
            if (a.bits == 16) sequencer_write(high);
            break;
        case kSequencerData:
            sequencer_write(low);
            break;
        case kCrtcIndex:
            crtc_index_ = low;
            if (a.bits == 16) crtc_write(high);
            break;
        case kCrtcData:
            crtc_write(low);
            break;
        default:
            break;
    }
}

void BochsInputStatus::sequencer_write(uint8_t value) {
    if (sequencer_index_ != 1) return;
    clocking_mode_ = value;
    recalculate();
}

void BochsInputStatus::crtc_write(uint8_t value) {
    if (crtc_index_ > kLastCrtc) return;
    // The starting value of CRTC 0x11, 0x8E, has the protect bit set, so CRTC 0 to 7 are locked
    // until a write to 0x11, which is itself outside the locked range, clears it.
    if ((crtc_[0x11] & kProtectBit) != 0 && crtc_index_ < kProtectedBelow) {
        if (crtc_index_ == kOverflow)
            crtc_[kOverflow] = static_cast<uint8_t>((crtc_[kOverflow] & ~kLineCompareBit) |
                                                    (value & kLineCompareBit));
        // The line compare bit enters no timing, so nothing is recalculated.
        return;
    }
    crtc_[crtc_index_] = value;
    recalculate();
}

void BochsInputStatus::recalculate() {
    uint32_t dot_clock = kDotClocks[(misc_output_ >> 2) & 3];
    if (dot_clock == 0) return;
    if ((clocking_mode_ & kHalfClock) != 0) dot_clock >>= 1;
    const uint32_t dots = (clocking_mode_ & kEightDots) != 0 ? 8 : 9;
    const auto& r = crtc_;
    // For the starting text mode, 28322000 / (100 * 9) is 31468 lines a second; over 191 + 256 + 2
    // = 449 lines that is 70 frames, giving 31 and 14285 microseconds.
    const uint32_t line_hz = dot_clock / ((r[0] + 5u) * dots);
    const uint32_t vertical_total = r[6] + ((r[7] & 0x01u) << 8) + ((r[7] & 0x20u) << 4) + 2;
    const uint32_t frame_hz = line_hz / vertical_total;
    // Leaving before timing_ is touched keeps the previous times whole and the divisors in read
    // nonzero.
    if (line_hz == 0 || frame_hz == 0) return;
    BochsDisplayTiming& t = timing_;
    t.line_us = 1'000'000 / line_hz;
    t.frame_us = 1'000'000 / frame_hz;
    const uint32_t hblank_start = r[2];
    const uint32_t hblank_end_bits = (r[3] & 0x1Fu) + ((r[5] & 0x80u) >> 2);
    // The registers hold only the end's low 6 bits, so the distance is taken modulo 64: start 80
    // and end bits 34 give 18, an end at 98.
    const uint32_t hblank_end = hblank_start + ((hblank_end_bits - hblank_start) & 0x3F);
    t.hblank_start_us = 1'000'000 * hblank_start * dots / dot_clock;
    // The largest product, 318 characters of 9 dots times 10^6, still fits in 32 bits.
    t.hblank_end_us = 1'000'000 * hblank_end * dots / dot_clock;
    const uint32_t display_end = r[0x12] | ((r[7] & 0x02u) << 7) | ((r[7] & 0x40u) << 3);
    const uint32_t retrace_start = r[0x10] + ((r[7] & 0x04u) << 6) + ((r[7] & 0x80u) << 2);
    const uint32_t retrace_end = retrace_start + (((r[0x11] & 0x0Fu) - retrace_start) & 0x0F);
    t.vblank_start_us = t.line_us * display_end;
    t.retrace_start_us = t.line_us * retrace_start;
    t.retrace_end_us = t.line_us * retrace_end;
}

uint8_t BochsInputStatus::read(uint64_t microseconds) const {
    if ((misc_output_ & kColourBit) == 0) return 0xFF;  // the CRTC answers at 0x3Bx
    const BochsDisplayTiming& t = timing_;
    const uint64_t in_frame = microseconds % t.frame_us;
    uint8_t status = 0;
    if (in_frame >= t.retrace_start_us && in_frame <= t.retrace_end_us) status |= 0x08;
    // Lines are counted from the frame's start, so a frame that is no whole number of lines cuts
    // its last one short.
    const uint64_t in_line = in_frame % t.line_us;
    if (in_frame >= t.vblank_start_us ||
        (in_line >= t.hblank_start_us && in_line <= t.hblank_end_us))
        status |= 0x01;
    return status;
}

}  // namespace ruziru_qemu
