// The row test and the matching of a ModeRequest to a ModeTable row: which rows this adapter
// can show, which row and refresh serve a request, and what the request is granted.
#pragma once

#include <cstdint>

#include "modes/row_test.h"
#include "ruziru/ruziru.h"

namespace ruziru {

// Bits 0 to 7 of RefreshWord: the refresh rate wished for; bit 12 asks for a conservative choice.
inline constexpr uint32_t kRefreshWishMask = 0xFF;

// (value + 7 when up, else value) AND 0xFFF8: a multiple of 8 that fits 16 bits, as the pitch
// registers hold it.
constexpr uint32_t AlignTo8(uint32_t value, bool up) {
    return (up ? value + 7 : value) & 0xFFF8;
}

// Horizontal scan frequency of a row in kHz, as the HorizontalLimit test reckons it.
uint32_t HorizontalFrequencyKhz(uint32_t row);
// 1 when a monitor row scans faster than a non-zero HorizontalLimit, else 0.
uint32_t ExceedsHorizontalLimit(const TimingContext* context, uint32_t row);

// 0 when the request is served as asked, 1 when it was changed, -2 when no row can serve it.
// row receives the ModeTable index, -1 on failure; the request is rewritten only on success.
int32_t MatchMode(TimingContext* context, int32_t& row, ModeRequest& request);

// The highest valid refresh of the start row's resolution not above bits 0-7 of the refresh
// word, or the start row when none is.
uint32_t ChooseRefresh(TimingContext* context, uint32_t startRow, uint32_t depth,
                       uint32_t refreshWord);

// Bit 1: the row is a TV row; bit 0: the row's attribute byte for the depth has bit 0x01.
uint32_t ModeOutputFlags(const TimingContext* context, uint32_t row, uint32_t depth);

// The stored "RefreshRate" of the request's mode when it reads as a number above 0, else the
// request's own RefreshWord.
uint32_t StoredRefresh(TimingContext* context, const ModeRequest& request);

// 3, plus 4 when the resolution has a TV row.
uint32_t ResolutionMask(uint32_t width, uint32_t height);

}  // namespace ruziru
