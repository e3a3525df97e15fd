// The board options the comparison takes, by the names the ruziru tool gives them, put on top of
// the board that stands for the emulators' PC (QemuLikeBoard). Only the options that change the
// board itself are taken: what the board answers (--memory-timing, --memory-type-bits,
// --board-state, --memory, --number, --text, --tv-fault, --blanking-stuck, --store-fault) and
// how fast it runs (--bus-ns, --timer-fault). The PC's own choices stay (no encoder, no monitor,
// the text mode at power-on, mode sets recorded): a board with the encoder, a monitor or the
// firmware's graphics is not the emulators' PC.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "board/options.h"

namespace ruziru_qemu {

struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when `name` is a board option the comparison takes; `takes_value` says whether a value
// follows it.
bool IsCompareBoardOption(const std::string& name, bool& takes_value);

// Every option's name, "--bus-ns" ...: the tool's own names, held against its help.
std::vector<std::string> CompareBoardOptionNames();

// Applies one option (its value empty for a flag) to `options`. Throws OptionError.
void ApplyBoardOption(board::BoardOptions& options, const std::string& name,
                      const std::string& value);

}  // namespace ruziru_qemu
