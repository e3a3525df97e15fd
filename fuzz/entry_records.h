// The records of the calls a fuzz input makes, decoded from its bytes: the function numbers and
// sizes it picks from, the numbers a handler or a match cares about, and mode requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/byte_reader.h"
#include "modes/mode_table.h"
#include "ruziru/ruziru.h"

namespace fuzz {

namespace detail {

inline constexpr uint32_t kCanary = 0xCDCDCDCD;
inline constexpr uint8_t kCanaryByte = 0xCD;
inline constexpr uint32_t kDescriptorBytes = sizeof(ModeDescriptor);
inline constexpr uint32_t kMaxDescriptors = 3 * ruziru::kModeRows;
inline constexpr size_t kPropertyHeader = 8;  // size word and operation, with their neighbours
inline constexpr size_t kWidestAnswer = 32;   // the refresh answer's eight words

// clang-format off
inline constexpr std::array<uint32_t, 20> kFunctions = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x1000, 0x1001, 0x1001, 0x1001, 0x1002, 0x1002,
    0x1003, 0 /* read from the input */,
};
inline constexpr std::array<uint32_t, 8> kDescriptorBufferBytes = {
    0, 79, 80, 81 * 80, 162 * 80, 243 * 80 + 79, 20000, 0 /* read from the input */,
};
inline constexpr std::array<uint16_t, 9> kPropertyOperations = {
    OpQuery, OpSet, OpGet, OpGetRange, OpTestSet, OpStoreDefault, OpGetStoredDefault,
    OpGetFactoryDefault, 3,
};
inline constexpr std::array<uint32_t, 12> kPropertyOutputSizes = {
    0, 8, 16, 19, 20, 24, 32, 1, 3, 4, 23, 31,
};
inline constexpr std::array<uint16_t, 7> kPropertyInputSizes = {8, 20, 12, 24, 0, 16, 32};
// clang-format on

// A number a handler or a match is likely to care about: small signed values, the sizes,
// rates and depths of the mode table, or any 32-bit value.
inline uint32_t Interesting(ByteReader& in) {
    const uint8_t s = in.u8();
    if (s < 0x80) return static_cast<uint32_t>(static_cast<int32_t>(s) - 0x40);
    if (s < 0xC0) {
        const ruziru::ModeEntry& row = ruziru::ModeTable[in.u8() % ruziru::kModeRows];
        static constexpr uint32_t kFieldDepths[] = {8, 16, 32, 15};
        switch (s & 3) {
            case 0:
                return row.Width;
            case 1:
                return row.Height;
            case 2:
                return row.Refresh;
            default:
                return kFieldDepths[(s >> 2) & 3];
        }
    }
    return in.u32();
}

inline ModeRequest DecodeRequest(ByteReader& in) {
    ModeRequest r{};
    const uint8_t shape = in.u8();
    if (shape < 0xC0) {
        const ruziru::ModeEntry& row = ruziru::ModeTable[shape % ruziru::kModeRows];
        static constexpr uint32_t kRequestDepths[] = {8, 16, 32, 8, 16, 32, 15, 24};
        r.Width = row.Width;
        r.Height = row.Height;
        r.BitsPerPixel = kRequestDepths[in.u8() & 7];
        const uint8_t extras = in.u8();
        if (extras & 0x01) r.RefreshWord = row.Refresh;
        if (extras & 0x02) r.RefreshWord = Interesting(in);
        if (extras & 0x04) r.RefreshWord |= RUZIRU_REFRESH_CONSERVATIVE;
        if (extras & 0x08) r.PitchPixels = Interesting(in);
        if (extras & 0x10) r.Width = Interesting(in);
        if (extras & 0x20) r.Height = Interesting(in);
        if (extras & 0x40) r.AvailableLines = in.u32();
        if (extras & 0x80) r.OutputFlags = in.u32();
        return r;
    }
    r.Width = Interesting(in);
    r.Height = Interesting(in);
    r.BitsPerPixel = Interesting(in);
    r.PitchPixels = Interesting(in);
    r.RefreshWord = Interesting(in);
    return r;
}

inline std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace detail

}  // namespace fuzz
