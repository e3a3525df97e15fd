// The board of one fuzz run, decoded from the front of the input: the board options (monitor,
// TV encoder and its faults, settings store faults, memory size and type, blanking, a timer
// channel that stands still or runs upward) and the values the settings store holds at
// power-on, under any name the library reads or any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/options.h"
#include "fuzz/byte_reader.h"

namespace fuzz {

// One bus access costs the board's default, a microsecond as on the real bus, so that the
// virtual time of a call is what it would take on the hardware.
inline constexpr uint32_t kBusNs = 1000;

struct StoredValue {
    std::u16string name;
    std::vector<uint8_t> bytes;
};

struct BoardSetup {
    board::BoardOptions options;
    std::vector<StoredValue> values;
};

// Decodes the board from the front of the input, leaving in at the first byte after it.
BoardSetup DecodeBoard(ByteReader& in);

}  // namespace fuzz
