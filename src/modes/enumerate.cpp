// EnumerateModes: one ModeDescriptor for every pixel format and ModeTable row the row test
// accepts, all rows at 8 bits per pixel first, then 16, then 32.
#include "modes/enumerate.h"

#include "entry/context.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/pixel_formats.h"

namespace ruziru {

namespace {

constexpr uint32_t kHiColor15 = 15;
constexpr uint32_t kHiColor16 = 16;
constexpr uint32_t kDescriptorBytes = sizeof(ModeDescriptor);
constexpr uint32_t kLowestReportedRefresh = 60;
constexpr uint32_t kPictureWidthMm = 320;
constexpr uint32_t kPictureHeightMm = 240;
constexpr uint32_t kBitsPerColour = 8;
constexpr uint32_t kColourGraphics = 0x03;
constexpr uint32_t kColourGraphicsPalette = 0x0F;

// The 16-bit format is 5-5-5 either way; the display driver is told 15 or 16 bits as set.
uint32_t HiColorBits(TimingContext* context) {
    return ReadNumber(context, kValueHiColor, kHiColor15) == kHiColor16 ? kHiColor16 : kHiColor15;
}

ModeDescriptor Describe(const TimingContext* context, const ModeEntry& row,
                        const PixelFormat& format, uint32_t number, uint32_t hiColorBits) {
    const uint32_t bytesPerPixel = (format.BitsPerPixel + 7) / 8;
    const uint32_t lineBytes = AlignTo8(bytesPerPixel * row.Width, true);
    ModeDescriptor d{};
    d.Words[0] = kDescriptorBytes;
    d.Words[1] = number;
    d.Words[2] = row.Width;
    d.Words[3] = row.Height;
    d.Words[4] = lineBytes;
    d.Words[5] = 1;  // planes
    d.Words[6] = format.BitsPerPixel == 16 ? hiColorBits : format.BitsPerPixel;
    d.Words[7] = row.Refresh < kLowestReportedRefresh ? kLowestReportedRefresh : row.Refresh;
    d.Words[8] = kPictureWidthMm;
    d.Words[9] = kPictureHeightMm;
    d.Words[10] = kBitsPerColour;
    d.Words[11] = kBitsPerColour;
    d.Words[12] = kBitsPerColour;
    d.Words[13] = format.RedMask;
    d.Words[14] = format.GreenMask;
    d.Words[15] = format.BlueMask;
    d.Words[16] = format.BitsPerPixel <= 8 ? kColourGraphicsPalette : kColourGraphics;
    d.Words[17] = lineBytes / bytesPerPixel;
    d.Words[18] = lineBytes == 0 ? 0 : context->AdapterInfo.MemorySize / lineBytes;
    d.Words[19] = 0;
    return d;
}

}  // namespace

int32_t EnumerateModes(TimingContext* context, uint32_t size, void* buffer) {
    if (!ContextIsTagged(context)) return RuziruFailed;
    const uint32_t capacity = size / kDescriptorBytes;
    if (capacity != 0 && buffer == nullptr) return RuziruFailed;

    const uint32_t hiColorBits = HiColorBits(context);
    auto* slots = static_cast<unsigned char*>(buffer);
    uint32_t count = 0;
    for (const PixelFormat& format : PixelFormats) {
        for (uint32_t row = 0; row < kModeRows; ++row) {
            if (ValidateEntry(context, row, format.BitsPerPixel) == 0) continue;
            if (count < capacity) {
                const ModeDescriptor d =
                    Describe(context, ModeTable[row], format, count, hiColorBits);
                __builtin_memcpy(slots + count * kDescriptorBytes, &d, kDescriptorBytes);
            }
            ++count;
        }
    }
    return static_cast<int32_t>(count);
}

}  // namespace ruziru
