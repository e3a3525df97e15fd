/*
 * Converts a line length in bytes to the CRTC's current offset unit and splits the result over two
 * registers.
 */
#include "timing/line_offset.h"

#include "hw/crtc.h"
#include "hw/crtc_indices.h"

namespace ruziru {

namespace {
constexpr uint8_t kUnderline = crtc::kUnderline;
constexpr uint8_t kDoubleWordMode = 0x40;
constexpr uint8_t kOffset = crtc::kOffset;
constexpr uint8_t kOffsetHigh = crtc::kOffsetHigh;
constexpr uint8_t kOffsetHighKeep = 0x1F;

uint32_t OffsetUnits(TimingContext* context, uint32_t bytesPerLine) {
    // Read on each call, so a later change of this bit leaves the programmed offset in the old
    // unit.
    const bool doubleWords = (ReadCrtc(context, kUnderline) & kDoubleWordMode) != 0;
    return doubleWords ? bytesPerLine / 16 : bytesPerLine / 8;
}
}  // namespace

void SetLineOffset(TimingContext* context, uint32_t bytesPerLine) {
    const uint32_t offset = OffsetUnits(context, bytesPerLine);
    WriteCrtc(context, kOffset, static_cast<uint8_t>(offset));
    const uint8_t kept = ReadCrtc(context, kOffsetHigh) & kOffsetHighKeep;
    // 8192 bytes in 8-byte units give 0x400: the low register gets 0x00, and 4 << 5 = 0x80 joins
    // the kept bits.
    WriteCrtc(context, kOffsetHigh, static_cast<uint8_t>(kept | ((offset >> 8) & 7) << 5));
}

}  // namespace ruziru
