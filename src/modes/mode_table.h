// The board's modes: 81 ModeEntry rows, ordered so that matching and enumeration can walk them
// from first to last. All rows of one resolution are adjacent; resolutions increase by width,
// then by height; within a resolution the refresh never decreases and TV rows come before the
// monitor rows of the same refresh.
#pragma once

#include <array>
#include <cstdint>

namespace ruziru {

// Group bits: the timing groups a row belongs to. The TV groups differ in the frames they
// put a 400- or 480-line picture in (a 600-line picture in brackets).
inline constexpr uint8_t kGroupMonitor = 0x01;        // every monitor row
inline constexpr uint8_t kGroupMonitorSecond = 0x02;  // 480x360, 512x384 and 960x720 up
inline constexpr uint8_t kGroupTv600 = 0x04;          // 60 Hz TV, 600 lines (700)
inline constexpr uint8_t kGroupTv525 = 0x08;          // 60 Hz TV, 525 lines (700)
inline constexpr uint8_t kGroupTv625 = 0x10;          // 50 Hz TV, 625 lines (750)
inline constexpr uint8_t kGroupTv625All = 0x20;       // 50 Hz TV, 625 lines (625)
inline constexpr uint8_t kGroupsTv = 0x3C;
inline constexpr uint8_t kGroupsTv50 = 0x30;
inline constexpr uint8_t kGroupsTv60 = 0x0C;
inline constexpr uint8_t kGroupsMonitor = 0x03;

// Attribute byte bits of a row at one depth.
inline constexpr uint8_t kAttributeRequired = 0x80;       // in the default AttributeMask
inline constexpr uint8_t kAttributeFullBandwidth = 0x40;  // in AttributeMask unless the memory
                                                          // tuning or "TimingMask" drops it
inline constexpr uint8_t kAttributeConservative = 0x02;   // needed for a conservative refresh
inline constexpr uint8_t kAttributeOutputFlag = 0x01;     // copied into the request's OutputFlags

// Flags: bits 0-7 the TV format code of a TV row, bit 8 double scan.
inline constexpr uint32_t kTvFormatCodeMask = 0xFF;
inline constexpr uint32_t kDoubleScan = 0x100;

// TimingSource: 0 reads the timing back from the CRTC after the miniport's mode set, 1 computes
// it by GTF, and record n of TimingRecords is stored as n + 2.
inline constexpr uint32_t kTimingReadBack = 0;
inline constexpr uint32_t kTimingGtf = 1;
inline constexpr uint32_t kTimingFirstRecord = 2;

constexpr uint32_t FromRecord(uint32_t record) {
    return record + kTimingFirstRecord;
}

struct ModeEntry {
    uint8_t Group;
    std::array<uint8_t, 3> DepthAttributes;  // for 8, 16 and 32 bits per pixel
    uint32_t Width;
    uint32_t Height;
    uint32_t Refresh;
    uint32_t Flags;
    uint32_t TimingSource;
};

inline constexpr uint32_t kModeRows = 81;

// clang-format off
inline constexpr std::array<ModeEntry, kModeRows> ModeTable = {{
    //       Group  Attr 8 16 32         Width Height Hz  Flags          TimingSource
    /*  0 */ {0x20, {0xC3, 0xC3, 0xC3},  320,  200,  50, kDoubleScan | 4, FromRecord(2)},
    /*  1 */ {0x10, {0xC3, 0xC3, 0xC3},  320,  200,  50, kDoubleScan | 1, FromRecord(2)},
    /*  2 */ {0x08, {0xC3, 0xC3, 0xC3},  320,  200,  60, kDoubleScan | 2, FromRecord(0)},
    /*  3 */ {0x04, {0xC3, 0xC3, 0xC3},  320,  200,  60, kDoubleScan | 3, FromRecord(1)},
    /*  4 */ {0x01, {0xC3, 0xC3, 0xC3},  320,  200,  75, kDoubleScan,    kTimingGtf},
    /*  5 */ {0x20, {0xC3, 0xC3, 0xC3},  320,  240,  50, kDoubleScan | 4, FromRecord(5)},
    /*  6 */ {0x10, {0xC3, 0xC3, 0xC3},  320,  240,  50, kDoubleScan | 1, FromRecord(5)},
    /*  7 */ {0x08, {0xC3, 0xC3, 0xC3},  320,  240,  60, kDoubleScan | 2, FromRecord(3)},
    /*  8 */ {0x04, {0xC3, 0xC3, 0xC3},  320,  240,  60, kDoubleScan | 3, FromRecord(4)},
    /*  9 */ {0x01, {0xC3, 0xC3, 0xC3},  320,  240,  75, kDoubleScan,    kTimingGtf},
    /* 10 */ {0x20, {0xC3, 0xC3, 0xC3},  400,  300,  50, kDoubleScan | 5, FromRecord(7)},
    /* 11 */ {0x10, {0xC3, 0xC3, 0xC3},  400,  300,  50, kDoubleScan | 0, FromRecord(8)},
    /* 12 */ {0x0C, {0xC3, 0xC3, 0xC3},  400,  300,  60, kDoubleScan | 6, FromRecord(6)},
    /* 13 */ {0x01, {0xC3, 0xC3, 0xC3},  400,  300,  75, kDoubleScan,    kTimingGtf},
    /* 14 */ {0x03, {0xC3, 0xC3, 0xC3},  480,  360,  75, kDoubleScan,    kTimingGtf},
    /* 15 */ {0x03, {0xC3, 0xC3, 0xC3},  512,  384,  75, kDoubleScan,    kTimingGtf},
    /* 16 */ {0x20, {0xC3, 0xC3, 0xC3},  640,  400,  50, 4,              FromRecord(11)},
    /* 17 */ {0x10, {0xC3, 0xC3, 0xC3},  640,  400,  50, 1,              FromRecord(11)},
    /* 18 */ {0x08, {0xC3, 0xC3, 0xC3},  640,  400,  60, 2,              FromRecord(9)},
    /* 19 */ {0x04, {0xC3, 0xC3, 0xC3},  640,  400,  60, 3,              FromRecord(10)},
    /* 20 */ {0x01, {0xC3, 0xC3, 0xC3},  640,  400,  75, 0,              kTimingGtf},
    /* 21 */ {0x20, {0xC3, 0xC3, 0xC3},  640,  480,  50, 4,              FromRecord(14)},
    /* 22 */ {0x10, {0xC3, 0xC3, 0xC3},  640,  480,  50, 1,              FromRecord(14)},
    /* 23 */ {0x08, {0xC3, 0xC3, 0xC3},  640,  480,  60, 2,              FromRecord(12)},
    /* 24 */ {0x04, {0xC3, 0xC3, 0xC3},  640,  480,  60, 3,              FromRecord(13)},
    /* 25 */ {0x01, {0xC3, 0xC3, 0xC3},  640,  480,  60, 0,              FromRecord(18)},
    /* 26 */ {0x01, {0xC3, 0xC3, 0xC3},  640,  480,  72, 0,              FromRecord(19)},
    /* 27 */ {0x01, {0xC3, 0xC3, 0xC3},  640,  480,  75, 0,              FromRecord(20)},
    /* 28 */ {0x01, {0xC1, 0xC1, 0xC1},  640,  480,  85, 0,              FromRecord(21)},
    /* 29 */ {0x01, {0xC1, 0xC1, 0xC1},  640,  480,  90, 0,              FromRecord(22)},
    /* 30 */ {0x01, {0xC1, 0xC1, 0xC1},  640,  480, 100, 0,              FromRecord(23)},
    /* 31 */ {0x01, {0xC1, 0xC1, 0xC1},  640,  480, 120, 0,              FromRecord(24)},
    /* 32 */ {0x10, {0xC3, 0xC3, 0xC3},  800,  600,  50, 0,              FromRecord(17)},
    /* 33 */ {0x20, {0xC3, 0xC3, 0xC3},  800,  600,  50, 5,              FromRecord(16)},
    /* 34 */ {0x0C, {0xC3, 0xC3, 0xC3},  800,  600,  60, 6,              FromRecord(15)},
    /* 35 */ {0x01, {0xC3, 0xC3, 0xC3},  800,  600,  60, 0,              FromRecord(25)},
    /* 36 */ {0x01, {0xC3, 0xC3, 0xC3},  800,  600,  72, 0,              FromRecord(30)},
    /* 37 */ {0x01, {0xC3, 0xC3, 0xC3},  800,  600,  75, 0,              FromRecord(31)},
    /* 38 */ {0x01, {0xC1, 0xC1, 0xC1},  800,  600,  85, 0,              FromRecord(26)},
    /* 39 */ {0x01, {0xC1, 0xC1, 0xC1},  800,  600,  90, 0,              FromRecord(27)},
    /* 40 */ {0x01, {0xC1, 0xC1, 0xC1},  800,  600, 100, 0,              FromRecord(28)},
    /* 41 */ {0x01, {0xC1, 0xC1, 0xC1},  800,  600, 120, 0,              FromRecord(29)},
    /* 42 */ {0x03, {0xC3, 0xC3, 0xC3},  960,  720,  60, 0,              kTimingGtf},
    /* 43 */ {0x03, {0xC3, 0xC3, 0xC3},  960,  720,  72, 0,              kTimingGtf},
    /* 44 */ {0x03, {0xC3, 0xC3, 0xC3},  960,  720,  75, 0,              kTimingGtf},
    /* 45 */ {0x03, {0xC1, 0xC1, 0xC1},  960,  720,  85, 0,              kTimingGtf},
    /* 46 */ {0x03, {0xC1, 0xC1, 0xC1},  960,  720,  90, 0,              kTimingGtf},
    /* 47 */ {0x03, {0xC1, 0xC1, 0xC0},  960,  720, 100, 0,              kTimingGtf},
    /* 48 */ {0x03, {0xC0, 0xC0, 0xC0},  960,  720, 120, 0,              kTimingGtf},
    /* 49 */ {0x03, {0xC3, 0xC3, 0xC3}, 1024,  768,  60, 0,              FromRecord(37)},
    /* 50 */ {0x03, {0xC3, 0xC3, 0xC3}, 1024,  768,  70, 0,              FromRecord(32)},
    /* 51 */ {0x03, {0xC3, 0xC3, 0xC3}, 1024,  768,  75, 0,              FromRecord(33)},
    /* 52 */ {0x03, {0xC1, 0xC1, 0xC0}, 1024,  768,  85, 0,              FromRecord(38)},
    /* 53 */ {0x03, {0xC1, 0xC1, 0xC0}, 1024,  768,  90, 0,              FromRecord(34)},
    /* 54 */ {0x03, {0xC0, 0xC0, 0xC0}, 1024,  768, 100, 0,              FromRecord(35)},
    /* 55 */ {0x03, {0xC0, 0xC0, 0xC0}, 1024,  768, 120, 0,              FromRecord(36)},
    /* 56 */ {0x03, {0xC3, 0xC3, 0xC3}, 1152,  864,  60, 0,              FromRecord(39)},
    /* 57 */ {0x03, {0xC3, 0xC3, 0xC2}, 1152,  864,  72, 0,              FromRecord(44)},
    /* 58 */ {0x03, {0xC3, 0xC3, 0xC2}, 1152,  864,  75, 0,              FromRecord(40)},
    /* 59 */ {0x03, {0xC0, 0xC0, 0xC0}, 1152,  864,  85, 0,              FromRecord(41)},
    /* 60 */ {0x03, {0xC0, 0xC0, 0xC0}, 1152,  864,  90, 0,              FromRecord(45)},
    /* 61 */ {0x03, {0xC0, 0xC0, 0xC0}, 1152,  864, 100, 0,              FromRecord(42)},
    /* 62 */ {0x03, {0xC0, 0xC0, 0xC0}, 1152,  864, 120, 0,              FromRecord(43)},
    /* 63 */ {0x03, {0xC2, 0xC2, 0xC2}, 1280, 1024,  60, 0,              FromRecord(46)},
    /* 64 */ {0x03, {0xC2, 0xC2, 0xC2}, 1280, 1024,  72, 0,              FromRecord(50)},
    /* 65 */ {0x03, {0xC2, 0xC2, 0xC2}, 1280, 1024,  75, 0,              FromRecord(51)},
    /* 66 */ {0x03, {0xC0, 0xC0, 0xC0}, 1280, 1024,  85, 0,              FromRecord(47)},
    /* 67 */ {0x03, {0xC0, 0xC0, 0xC0}, 1280, 1024,  90, 0,              FromRecord(48)},
    /* 68 */ {0x03, {0xC0, 0xC0, 0x80}, 1280, 1024, 100, 0,              FromRecord(49)},
    /* 69 */ {0x03, {0xC2, 0xC2, 0xC2}, 1600, 1200,  60, 0,              kTimingGtf},
    /* 70 */ {0x03, {0xC0, 0xC0, 0xC0}, 1600, 1200,  72, 0,              kTimingGtf},
    /* 71 */ {0x03, {0xC0, 0xC0, 0xC0}, 1600, 1200,  75, 0,              kTimingGtf},
    /* 72 */ {0x03, {0xC0, 0xC0, 0x80}, 1600, 1200,  85, 0,              kTimingGtf},
    /* 73 */ {0x03, {0xC2, 0xC2, 0x82}, 1800, 1440,  60, 0,              kTimingReadBack},
    /* 74 */ {0x03, {0xC2, 0xC2, 0xC2}, 1920, 1080,  60, 0,              kTimingReadBack},
    /* 75 */ {0x03, {0xC0, 0xC2, 0xC2}, 1920, 1080,  72, 0,              kTimingReadBack},
    /* 76 */ {0x03, {0xC0, 0xC2, 0xC2}, 1920, 1080,  75, 0,              kTimingReadBack},
    /* 77 */ {0x03, {0xC0, 0xC0, 0x00}, 1920, 1080,  85, 0,              kTimingReadBack},
    /* 78 */ {0x03, {0xC2, 0xC2, 0x82}, 1920, 1200,  60, 0,              kTimingReadBack},
    /* 79 */ {0x03, {0xC2, 0xC2, 0x82}, 1920, 1200,  72, 0,              kTimingReadBack},
    /* 80 */ {0x03, {0xC2, 0xC2, 0x82}, 1920, 1200,  75, 0,              kTimingReadBack},
}};
// clang-format on

constexpr bool IsReadBack(const ModeEntry& row) {
    return row.TimingSource == kTimingReadBack;
}
constexpr bool IsGtf(const ModeEntry& row) {
    return row.TimingSource == kTimingGtf;
}
constexpr bool HasTimingRecord(const ModeEntry& row) {
    return row.TimingSource >= kTimingFirstRecord;
}
// The number of the row's TimingRecord; only for rows with HasTimingRecord.
constexpr uint32_t TimingRecordNumber(const ModeEntry& row) {
    return row.TimingSource - kTimingFirstRecord;
}

constexpr bool IsTvRow(const ModeEntry& row) {
    return (row.Group & kGroupsTv) != 0;
}
constexpr bool IsDoubleScan(const ModeEntry& row) {
    return (row.Flags & kDoubleScan) != 0;
}
constexpr uint8_t TvFormatCode(const ModeEntry& row) {
    return static_cast<uint8_t>(row.Flags & kTvFormatCodeMask);
}
constexpr bool SameResolution(const ModeEntry& a, const ModeEntry& b) {
    return a.Width == b.Width && a.Height == b.Height;
}

// Depths 1 to 46 have an attribute byte: (depth + 1) / 16 picks it, so 15 and 16 share one.
inline constexpr uint32_t kDeepestAttributedDepth = 46;

constexpr bool HasAttributeByte(uint32_t depth) {
    return depth >= 1 && depth <= kDeepestAttributedDepth;
}
// The row's attribute byte for a depth; 0 for a depth without one.
constexpr uint8_t AttributeByte(const ModeEntry& row, uint32_t depth) {
    return HasAttributeByte(depth) ? row.DepthAttributes[(depth + 1) / 16] : 0;
}

}  // namespace ruziru
