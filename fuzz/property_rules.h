// What each property may do: the bytes of its input record it reads, the bytes of the output
// area its answers fill, the result codes it gives, and whether it needs the TV encoder.
#pragma once

#include <cstdint>

namespace fuzz {

namespace detail {

// results holds a bit per result code. input is 0 for the tuning items, which read what the
// record's size word declares.
struct PropertyRules {
    unsigned first;
    unsigned end;
    unsigned results;
    bool tv;
    unsigned input = 16;
};

inline PropertyRules RulesOf(uint32_t number) {
    constexpr unsigned kTvResults = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 4 | 1u << 5;
    constexpr unsigned kModeResults = 1u << 1 | 1u << 4 | 1u << 5;
    switch (number) {
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
            return {0, 4, kTvResults, true};
        case 10:
            return {8, 24, kTvResults, true};
        case 14:
            return {0, 32, kModeResults, false, 32};
        case 18:
            return {8, 24, kModeResults, false};
        case 20:
            return {8, 20, 1u << 0 | 1u << 1 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 6, false, 0};
        default:  // an empty slot
            return {0, 0, 1u << 0, false};
    }
}

}  // namespace detail

}  // namespace fuzz
