// Input status 1 (port 0x3DA) as Bochs's VGA gives it from its clock: the microsecond of the
// read modulo its frame time, against the blanking and retrace times it derives from the CRTC
// registers, the sequencer's clocking mode and the miscellaneous output's clock select:
// - dot clock 25.175 or 28.322 MHz (halved by the sequencer's divide-by-two), 8 or 9 dots a
//   character; the line frequency the dot clock over (CRTC 0 + 5) characters, in whole Hz,
//   and the line time 10^6 over it in whole microseconds; the frame frequency the line
//   frequency over the vertical total (CRTC 6 and its overflow bits, + 2) in whole Hz, and the
//   frame time 10^6 over it;
// - the horizontal blank from CRTC 2 to CRTC 2 plus the 6-bit distance to its end (CRTC 3
//   bits 0-4 and CRTC 5 bit 7), each in whole microseconds from the line's start;
// - the vertical blank from the vertical display end (CRTC 0x12 and its overflow bits) times
//   the line time; the vertical retrace from its start (CRTC 0x10 and overflow) times the line
//   time, for the 4-bit distance to its end (CRTC 0x11 bits 0-3);
// - bit 3 set in the retrace, bit 0 set in either blank (the ends included).
// The registers start as the PC's video BIOS leaves its 80 x 25 text mode and follow the run's
// writes as Bochs takes them: CRTC indexes past 0x18 reach nothing, CRTC 0 to 7 are
// write-protected while CRTC 0x11 bit 7 is set (but CRTC 7 bit 4), and a clock select Bochs has
// no clock for keeps the timing it had.
#pragma once

#include <array>
#include <cstdint>

#include "script_run.h"

namespace ruziru_qemu {

struct BochsDisplayTiming {
    uint32_t line_us, frame_us;
    uint32_t hblank_start_us, hblank_end_us;
    uint32_t vblank_start_us, retrace_start_us, retrace_end_us;
};

class BochsInputStatus {
  public:
    BochsInputStatus();
    // A write of the run's: the VGA registers it sets.
    void write(const StepAccess& access);
    uint8_t read(uint64_t microseconds) const;
    const BochsDisplayTiming& timing() const { return timing_; }

  private:
    void crtc_write(uint8_t value);
    void sequencer_write(uint8_t value);
    void recalculate();

    std::array<uint8_t, 0x19> crtc_;
    uint8_t crtc_index_ = 0;
    uint8_t sequencer_index_ = 0;
    uint8_t clocking_mode_ = 0;  // sequencer 1
    uint8_t misc_output_ = 0;
    BochsDisplayTiming timing_{};
};

}  // namespace ruziru_qemu
