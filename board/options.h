// What a virtual board is built from: the board options of the tool, as data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace board {

enum class TvConnection { None, A, B, Both };
enum class TvFaultKind { None, Nak, Forget, SdaLow };
enum class StoreFault { None, Reads, Writes };
enum class TimerFault { None, Frozen, Backwards };
// What the VGA registers hold at power-on: the board firmware's 640 x 480 graphics timing, or
// the 80 x 25 text mode a PC's video BIOS sets at boot (as on a machine without the board's
// firmware).
enum class PowerOn { Graphics, Text };

struct TvFault {
    TvFaultKind kind = TvFaultKind::None;
    uint8_t forgotten_register = 0;  // for Forget
};

struct BoardOptions {
    uint32_t memory_size = 8u << 20;  // "HardwareInformation.MemorySize" as the miniport reports it
    bool monitor = true;
    bool tv_encoder = true;
    TvConnection tv_connected = TvConnection::Both;
    uint32_t memory_type_bits = 0x18;     // bits 3 and 4 of window register 0x100000
    uint32_t memory_timing = 0xC1015173;  // power-on value of window register 0x100204
    uint8_t board_state = 0;
    std::optional<std::string> registry_path;
    // The settings file is only read: its lock is shared with other readers, and a write to
    // the store is refused.
    bool registry_only_read = false;
    std::vector<std::pair<std::string, uint32_t>> numbers;
    std::vector<std::pair<std::string, std::string>> texts;
    std::optional<std::string> trace_path;
    uint32_t bus_ns = 1000;  // virtual time of one port access, 10 to 100000
    TvFault tv_fault;
    bool blanking_stuck = false;
    StoreFault store_fault = StoreFault::None;
    TimerFault timer_fault = TimerFault::None;  // channel 2 of the interval timer
    std::optional<std::string> vcd_path;
    PowerOn power_on = PowerOn::Graphics;
    // The miniport records mode sets and answers them without programming the board, as a
    // machine without the board's firmware would.
    bool record_mode_sets = false;
};

}  // namespace board
