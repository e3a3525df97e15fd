// The two lines of the two-wire bus as bits of one byte, a set bit a released (high) line: the
// form in which the bus and the encoder pass the levels at every change.
#pragma once

#include <cstdint>

namespace board::bus_lines {

constexpr uint8_t kScl = 0x02;
constexpr uint8_t kSda = 0x01;
constexpr uint8_t kBoth = kScl | kSda;

}  // namespace board::bus_lines
