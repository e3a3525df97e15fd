// MatchMode: the best ModeTable row for a request, within it or else above it, then its
// refresh, and the pitch and lines the request is granted.
#include "modes/matching.h"
#include "modes/mode_table.h"
#include "modes/pixel_formats.h"

namespace ruziru {

namespace {

constexpr uint32_t kLargestResolution = 2048;   // larger than every row in both dimensions
constexpr uint32_t kWidestPitchBytes = 0xFFF8;  // the widest pitch AlignTo8 can hold

// Video memory left to a mode. Reserving all of it (or more) leaves nothing, rather than
// wrapping to a huge amount.
uint32_t AvailableMemory(const TimingContext* context) {
    const uint32_t memory = context->AdapterInfo.MemorySize;
    const uint32_t reserved = context->ReservedBytes;
    return reserved >= memory ? 0 : memory - reserved;
}

// The lines of a pitch that fit, less the reserved lines. False when none are left (a pitch
// of 0, or more lines reserved than fit), so that the count never divides by zero or wraps.
bool UsableLines(uint32_t avail, uint32_t pitch, uint32_t reservedLines, uint32_t& lines) {
    if (pitch == 0) return false;
    const uint32_t all = avail / pitch;
    if (all < reservedLines) return false;
    lines = all - reservedLines;
    return true;
}

bool RowFits(uint32_t avail, uint32_t pitch, uint32_t reservedLines, uint32_t height) {
    uint32_t lines = 0;
    return UsableLines(avail, pitch, reservedLines, lines) && lines >= height;
}

struct Candidate {
    int32_t row = -1;
    uint32_t width;
    uint32_t height;
};

// Walks the valid rows, judging each resolution once by its first valid row. A later row
// replaces the best when it is not beyond it in both dimensions, so ties favour the later row.
int32_t BestFittingRow(const TimingContext* context, const ModeRequest& request, uint32_t avail,
                       uint32_t bytesPerPixel) {
    Candidate below{-1, 0, 0};
    Candidate above{-1, kLargestResolution, kLargestResolution};
    uint32_t index = 0;
    while (index < kModeRows) {
        if (ValidateEntry(context, index, request.BitsPerPixel) == 0) {
            ++index;
            continue;
        }
        const ModeEntry& row = ModeTable[index];
        const uint32_t w = row.Width;
        const uint32_t h = row.Height;
        const uint32_t pitch = AlignTo8(bytesPerPixel * w, true);
        if (RowFits(avail, pitch, context->ReservedLines, h)) {
            const bool belowLarger = below.width > w && below.height > h;
            const bool aboveSmaller = above.width < w && above.height < h;
            if (!belowLarger && request.Width >= w && request.Height >= h)
                below = {static_cast<int32_t>(index), w, h};
            else if (!aboveSmaller && request.Width <= w && request.Height <= h)
                above = {static_cast<int32_t>(index), w, h};
        }
        do {
            ++index;
        } while (index < kModeRows && SameResolution(ModeTable[index], row));
    }
    return below.row >= 0 ? below.row : above.row;
}

// The pitch in bytes the request is granted on a row, and whether it differs from the asked
// pitch. False when no pitch can serve it: one wider than the pitch registers hold, or one
// narrower than the row's own line (a pitch of 0 included).
bool GrantPitch(const TimingContext* context, const ModeRequest& request, const ModeEntry& row,
                uint32_t avail, uint32_t bytesPerPixel, uint32_t& pitchBytes, uint32_t& changed) {
    const uint32_t narrowest = AlignTo8(row.Width * bytesPerPixel, true);
    const uint32_t asked = request.PitchPixels;
    if (asked == 0) {
        pitchBytes = narrowest;
        return pitchBytes != 0;
    }
    if (asked > kWidestPitchBytes / bytesPerPixel) return false;
    pitchBytes = AlignTo8(asked * bytesPerPixel, true);
    const uint32_t reservedLines = context->ReservedLines;
    if (!RowFits(avail, pitchBytes, reservedLines, row.Height)) {
        const uint32_t linesNeeded = reservedLines + row.Height;
        if (linesNeeded < row.Height) return false;
        pitchBytes = AlignTo8(avail / linesNeeded, false);
    }
    if (asked * bytesPerPixel != pitchBytes) changed = 1;
    return pitchBytes >= narrowest && pitchBytes != 0;
}

}  // namespace

int32_t MatchMode(TimingContext* context, int32_t& row, ModeRequest& request) {
    row = -1;
    uint32_t changed = 0;
    if (FindPixelFormat(request.BitsPerPixel) == nullptr) return RuziruFailed;

    context->HorizontalLimit = 0;
    const uint32_t avail = AvailableMemory(context);
    const uint32_t bytesPerPixel = (request.BitsPerPixel + 7) / 8;

    const int32_t best = BestFittingRow(context, request, avail, bytesPerPixel);
    if (best < 0) return RuziruFailed;

    // Refresh rows of one resolution share its size, so the pitch is settled before anything
    // in the request is rewritten.
    const ModeEntry& resolution = ModeTable[static_cast<uint32_t>(best)];
    uint32_t pitchBytes = 0;
    if (!GrantPitch(context, request, resolution, avail, bytesPerPixel, pitchBytes, changed))
        return RuziruFailed;

    uint32_t chosen = static_cast<uint32_t>(best);
    if (request.RefreshWord != 0) {
        chosen = ChooseRefresh(context, chosen, request.BitsPerPixel, request.RefreshWord);
        const uint32_t refresh = ModeTable[chosen].Refresh;
        if ((request.RefreshWord & kRefreshWishMask) != refresh) {
            changed = 1;
            request.RefreshWord = refresh;
        }
    }
    row = static_cast<int32_t>(chosen);

    request.PitchPixels = pitchBytes / bytesPerPixel;
    request.PitchBytes = pitchBytes;
    if (request.Width != resolution.Width) {
        changed = 1;
        request.Width = resolution.Width;
    }
    if (request.Height != resolution.Height) {
        changed = 1;
        request.Height = resolution.Height;
    }
    request.AvailableLines = avail / pitchBytes - context->ReservedLines;
    return static_cast<int32_t>(changed);
}

}  // namespace ruziru
