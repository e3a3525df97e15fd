// Checks of the PC's VGA and interval timer where a driver may reach them but the library does
// not, run after the timer checks on each machine through the port functions it is given (not
// logged, so that the script's trace stays the library's). One JSON line, each field a
// behaviour that does not hang on what the machine's firmware left in the registers:
//   {"pc_parts_checks":{"word_read_at_0x3d4":"index and data",
//     "word_read_at_0x3c4":"index and data","read_back_status":"0xb6",
//     "read_back_count":"latched","read_back_order":"status first",
//     "attribute_index_read":"0x31","attribute_data_read":"0x2a",
//     "attribute_flip_flop":"reset by 0x3da","misc_output_read":"0x67",
//     "dac_partial_write":"held until the third byte"}}
#pragma once

#include <cstdint>

#include "script_output.h"

namespace ruziru_qemu {

struct PcPartsPorts {
    uint8_t (*read8)(uint16_t port);
    void (*write8)(uint16_t port, uint8_t value);
    uint16_t (*read16)(uint16_t port);
};

void RunPcPartsChecks(const ScriptOutput& output, const PcPartsPorts& ports);

}  // namespace ruziru_qemu
