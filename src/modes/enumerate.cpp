// EnumerateModes: one ModeDescriptor for every pixel format and ModeTable row the row test
// accepts, all rows at 8 bits per pixel first, then 16, then 32.
#include "modes/enumerate.h"

#include "base/context.h"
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

// What a descriptor says of a line of the row's width: its bytes, its pixels and how many such
// lines the video memory holds. Rows of one width are adjacent in the table, so the two
// divisions are made once per width and format rather than once per descriptor.
struct LineFacts {
    uint32_t width = 0;
    uint32_t bytes = 0;
    uint32_t pixels = 0;
    uint32_t linesInMemory = 0;
};

void UpdateLineFacts(LineFacts& line, const TimingContext* context, uint32_t width,
                     uint32_t bytesPerPixel) {
    if (line.width == width && line.bytes != 0) return;
    line.width = width;
    line.bytes = AlignTo8(bytesPerPixel * width, true);
    line.pixels = line.bytes / bytesPerPixel;
    line.linesInMemory = line.bytes == 0 ? 0 : context->AdapterInfo.MemorySize / line.bytes;
}

void PutWord(unsigned char* slot, uint32_t word, uint32_t value) {
    __builtin_memcpy(slot + 4 * word, &value, 4);
}

// Writes the descriptor word by word straight into the caller's slot (which need not be
// aligned): a record built on the stack and copied out stalls on its wide reloads.
void Describe(unsigned char* slot, const ModeEntry& row, const PixelFormat& format,
              const LineFacts& line, uint32_t number, uint32_t hiColorBits) {
    PutWord(slot, 0, kDescriptorBytes);
    PutWord(slot, 1, number);
    PutWord(slot, 2, row.Width);
    PutWord(slot, 3, row.Height);
    PutWord(slot, 4, line.bytes);
    PutWord(slot, 5, 1);  // planes
    PutWord(slot, 6, format.BitsPerPixel == 16 ? hiColorBits : format.BitsPerPixel);
    PutWord(slot, 7, row.Refresh < kLowestReportedRefresh ? kLowestReportedRefresh : row.Refresh);
    PutWord(slot, 8, kPictureWidthMm);
    PutWord(slot, 9, kPictureHeightMm);
    PutWord(slot, 10, kBitsPerColour);
    PutWord(slot, 11, kBitsPerColour);
    PutWord(slot, 12, kBitsPerColour);
    PutWord(slot, 13, format.RedMask);
    PutWord(slot, 14, format.GreenMask);
    PutWord(slot, 15, format.BlueMask);
    PutWord(slot, 16, format.BitsPerPixel <= 8 ? kColourGraphicsPalette : kColourGraphics);
    PutWord(slot, 17, line.pixels);
    PutWord(slot, 18, line.linesInMemory);
    PutWord(slot, 19, 0);
}

// One format's descriptors, numbered on from count. A template on the format, so that the row
// test and the descriptor are compiled for its depth.
template <uint32_t kFormat>
uint32_t DescribeFormat(const TimingContext* context, unsigned char* slots, uint32_t capacity,
                        uint32_t count, uint32_t hiColorBits) {
    constexpr const PixelFormat& format = PixelFormats[kFormat];
    constexpr uint32_t bytesPerPixel = (format.BitsPerPixel + 7) / 8;
    LineFacts line;
    for (uint32_t row = 0; row < kModeRows; ++row) {
        if (ValidateEntry(context, row, format.BitsPerPixel) == 0) continue;
        if (count < capacity) {
            const ModeEntry& entry = ModeTable[row];
            UpdateLineFacts(line, context, entry.Width, bytesPerPixel);
            Describe(slots + count * kDescriptorBytes, entry, format, line, count, hiColorBits);
        }
        ++count;
    }
    return count;
}

}  // namespace

int32_t EnumerateModes(TimingContext* context, uint32_t size, void* buffer) {
    if (!ContextIsTagged(context)) return RuziruFailed;
    const uint32_t capacity = size / kDescriptorBytes;
    if (capacity != 0 && buffer == nullptr) return RuziruFailed;

    const uint32_t hiColorBits = HiColorBits(context);
    auto* slots = static_cast<unsigned char*>(buffer);
    // 8, 16, then 32 bits per pixel.
    static_assert(kPixelFormats == 3);
    uint32_t count = DescribeFormat<0>(context, slots, capacity, 0, hiColorBits);
    count = DescribeFormat<1>(context, slots, capacity, count, hiColorBits);
    count = DescribeFormat<2>(context, slots, capacity, count, hiColorBits);
    return static_cast<int32_t>(count);
}

}  // namespace ruziru
