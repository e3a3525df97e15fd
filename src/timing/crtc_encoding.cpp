/*
 * Converts between a TimingRecord in pixels and lines and an image of CRTC register bytes. Values
 * wider than eight bits are split: the low byte has its own register and the high bits go to
 * shared bytes, which is why bits are ORed in. EncodeCrtcImage checks limits as it goes and stops
 * at the first failure, so the image is complete only with kCrtcEncoded. DecodeCrtcImage reverses
 * the split, but ignores blanking and clock control. Horizontal values are kept in cells of 8
 * pixels, so remainders are lost.
 */
#include "timing/crtc_encoding.h"

namespace ruziru {

namespace {

// Image byte positions, in CrtcRegisterMap order.
enum : unsigned {
    // The constants are image positions and the hexadecimal notes are register indexes; they part
    // after 0x07, where position 8 holds register 0x09.
    kHTotal = 0,              // 0x00
    kHDisplayEnd = 1,         // 0x01
    kHBlankStart = 2,         // 0x02
    kHBlankEnd = 3,           // 0x03
    kHRetraceStart = 4,       // 0x04
    kHRetraceEnd = 5,         // 0x05
    kVTotal = 6,              // 0x06
    kOverflow = 7,            // 0x07
    kMaxScanLine = 8,         // 0x09
    kVRetraceStart = 9,       // 0x10
    kVRetraceEnd = 10,        // 0x11
    kVDisplayEnd = 11,        // 0x12
    kVBlankStart = 12,        // 0x15
    kVBlankEnd = 13,          // 0x16
    kClockControl = 14,       // 0x1A
    kVerticalHighBits = 15,   // 0x25
    kHorizontalHighBits = 16  // 0x2D
};

// 4128 / 8 - 5 is 511, the most that nine bits hold; an HActive of 4096 likewise gives 4096 / 8 -
// 1 = 511.
constexpr uint32_t kMaxHTotal = 4128;
constexpr uint32_t kMaxHActive = 4096;
// The sync start cell has nine bits (0x04 and 0x2D bit 3): at most cell 511.
constexpr uint32_t kMaxHSyncStart = 4095;
// 31 cells: the end field has five bits, so a width of 32 cells would look the same as none.
constexpr uint32_t kMaxHSyncWidth = 248;
// 2049 - 2 is 2047, the most that eleven bits hold.
constexpr uint32_t kMaxVTotal = 2049;
constexpr uint32_t kMaxVActive = 2048;
constexpr uint32_t kMaxVLine = 2047;
constexpr uint32_t kMaxVBlanking = 256;
constexpr uint32_t kVBlankEndReach = 128;
constexpr uint32_t kMaxVSyncWidth = 15;
constexpr uint32_t kWideModeHActive = 1280;

uint8_t Low8(uint32_t value) {
    return static_cast<uint8_t>(value);
}

// Bit `from` of value, moved to bit `to`.
uint8_t BitTo(uint32_t value, unsigned from, unsigned to) {
    return static_cast<uint8_t>(((value >> from) & 1) << to);
}

uint32_t Bit(uint8_t byte, unsigned bit) {
    return (byte >> bit) & 1;
}

// An 11-bit vertical line count from its low byte and its bits 8, 9 and 10.
uint32_t VerticalValue(const CrtcImage& image, unsigned low, unsigned bit8, unsigned bit9,
                       unsigned bit10) {
    return Bit(image[kVerticalHighBits], bit10) * 1024 + Bit(image[kOverflow], bit9) * 512 +
           Bit(image[kOverflow], bit8) * 256 + image[low];
}

}  // namespace

uint32_t EncodeCrtcImage(const TimingRecord& timing, CrtcImage& image) {
    // Needed because the shared bytes are built up with OR and would otherwise keep old bits.
    image.fill(0);

    if (timing.HTotal > kMaxHTotal) return kCrtcHTotalTooLarge;
    // An HTotal of 2200 gives 270 (0x10E): 0x0E in the low byte and bit 8 in bit 0 of the shared
    // byte. Decoding gives 270 * 8 + 40 = 2200 again.
    const uint32_t ht8 = timing.HTotal / 8 - 5;
    image[kHTotal] = Low8(ht8);
    image[kHorizontalHighBits] |= BitTo(ht8, 8, 0);

    if (timing.HActive > kMaxHActive) return kCrtcHActiveTooLarge;
    const uint32_t hd8 = timing.HActive / 8 - 1;
    image[kHDisplayEnd] = Low8(hd8);
    // Blanking starts where the display ends, so the same nine bits are stored twice, with bit 8
    // in bits 1 and 2.
    image[kHBlankStart] = Low8(hd8);
    image[kHorizontalHighBits] |= static_cast<uint8_t>(BitTo(hd8, 8, 1) | BitTo(hd8, 8, 2));
    // Seven bits spread over three bytes. An HTotal of 800 gives 99 (0x63): the low five bits make
    // 0x83 with the fixed top bit, bit 5 goes to bit 7 of the retrace end and bit 6 to bit 4 of
    // the vertical high bits.
    const uint32_t hbe = (timing.HTotal / 8 - 1) & 0x7F;
    image[kHBlankEnd] = static_cast<uint8_t>(0x80 | (hbe & 0x1F));
    image[kHRetraceEnd] |= BitTo(hbe, 5, 7);
    image[kVerticalHighBits] |= BitTo(hbe, 6, 4);

    if (timing.HActive + timing.HFrontPorch > kMaxHSyncStart) return kCrtcHSyncStartTooLarge;
    if (timing.HSyncWidth > kMaxHSyncWidth) return kCrtcHSyncTooWide;
    const uint32_t hrs = (timing.HActive + timing.HFrontPorch) / 8;
    image[kHRetraceStart] = Low8(hrs);
    image[kHorizontalHighBits] |= BitTo(hrs, 8, 3);
    // Only the end cell modulo 32 is kept: a start cell of 82 and a width of 96 pixels give 94 %
    // 32 = 30. The OR preserves the blank-end bit already in bit 7.
    image[kHRetraceEnd] |= static_cast<uint8_t>((hrs + timing.HSyncWidth / 8) % 32);

    if (timing.VTotal > kMaxVTotal) return kCrtcVTotalTooLarge;
    const uint32_t vt2 = timing.VTotal - 2;
    image[kVTotal] = Low8(vt2);
    image[kOverflow] |= static_cast<uint8_t>(BitTo(vt2, 8, 0) | BitTo(vt2, 9, 5));
    image[kVerticalHighBits] |= BitTo(vt2, 10, 0);

    if (timing.VActive > kMaxVActive) return kCrtcVActiveTooLarge;
    const uint32_t vd1 = timing.VActive - 1;
    image[kVDisplayEnd] = Low8(vd1);
    image[kOverflow] |= static_cast<uint8_t>(BitTo(vd1, 8, 1) | BitTo(vd1, 9, 6));
    image[kVerticalHighBits] |= BitTo(vd1, 10, 1);

    // Unsigned, so a VActive above VTotal wraps to a huge number and is refused by the blanking
    // limit. A VActive of 2048 passes the check above but is refused here.
    const uint32_t vBlanking = timing.VTotal - timing.VActive;
    if (timing.VActive > kMaxVLine || vBlanking > kMaxVBlanking) return kCrtcVBlankingOutOfRange;
    image[kVBlankStart] = Low8(vd1);
    image[kOverflow] |= BitTo(vd1, 8, 3);
    // Bit 9 of the blank start lives in the scan line byte, not in kOverflow with the other ninth
    // bits.
    image[kMaxScanLine] |= BitTo(vd1, 9, 5);
    image[kVerticalHighBits] |= BitTo(vd1, 10, 3);
    // The end register reaches only 128 lines past the start.
    image[kVBlankEnd] = Low8(vd1 + (vBlanking < kVBlankEndReach ? vBlanking : kVBlankEndReach));

    const uint32_t vrs = timing.VActive + timing.VFrontPorch - 1;
    if (vrs > kMaxVLine) return kCrtcVSyncStartTooLarge;
    image[kVRetraceStart] = Low8(vrs);
    image[kOverflow] |= static_cast<uint8_t>(BitTo(vrs, 8, 2) | BitTo(vrs, 9, 7));
    image[kVerticalHighBits] |= BitTo(vrs, 10, 2);

    if (timing.VSyncWidth > kMaxVSyncWidth) return kCrtcVSyncTooWide;
    // The end line modulo 16: a start of 489 and a width of 2 give 491 % 16 = 11.
    image[kVRetraceEnd] = static_cast<uint8_t>((vrs + timing.VSyncWidth) % 16);

    // Bit 2 selects the narrow-mode clocking below 1280 pixels; bit 1 is always on.
    if (timing.HActive < kWideModeHActive) image[kClockControl] |= 0x04;
    image[kClockControl] |= 0x02;
    if ((timing.Flags & RUZIRU_TIMING_DOUBLE_SCAN) != 0) image[kMaxScanLine] |= 0x80;
    return kCrtcEncoded;
}

uint32_t DecodeCrtcImage(TimingRecord& timing, const CrtcImage& image) {
    const uint8_t high = image[kHorizontalHighBits];
    timing.HTotal = (Bit(high, 0) * 256 + image[kHTotal]) * 8 + 40;
    timing.HActive = (Bit(high, 1) * 256 + image[kHDisplayEnd]) * 8 + 8;
    // HActive must already be decoded, since the porch is what remains of the sync start after it.
    timing.HFrontPorch = (Bit(high, 3) * 256 + image[kHRetraceStart]) * 8 - timing.HActive;
    // Undoes the wrap at 32: an end of 30 and a start of 82 give 12 cells, or 96 pixels. Bit 7 of
    // the end byte drops out because 128 is a multiple of 32.
    const uint32_t hSyncCells =
        (uint32_t{image[kHRetraceEnd]} - uint32_t{image[kHRetraceStart]}) % 32;
    timing.HSyncWidth = hSyncCells == 0 ? 256 : hSyncCells * 8;

    timing.VTotal = VerticalValue(image, kVTotal, 0, 5, 0) + 2;
    timing.VActive = VerticalValue(image, kVDisplayEnd, 1, 6, 1) + 1;
    const uint32_t vrs = VerticalValue(image, kVRetraceStart, 2, 7, 2);
    timing.VFrontPorch = vrs + 1 - timing.VActive;
    // The same for lines: an end of 11 and a start of 489 give 2.
    const uint32_t vSyncLines = ((image[kVRetraceEnd] & 0x0Fu) - vrs) % 16;
    timing.VSyncWidth = vSyncLines == 0 ? 16 : vSyncLines;

    timing.Flags = (image[kMaxScanLine] & 0x80) != 0 ? RUZIRU_TIMING_DOUBLE_SCAN : 0;
    // The image holds no pixel clock, so a caller that needs one must fill it in afterwards.
    timing.PixelClock = 0;
    return 0;
}

}  // namespace ruziru
