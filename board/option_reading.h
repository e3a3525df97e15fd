// The board options of the ruziru command as words ("--memory", "2M", "--no-monitor"), read
// into BoardOptions: one reading of their names and values for the tool and for the board's C
// interface. Every malformed value is an OptionError that says what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board/options.h"

namespace board {

class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The digits of text in base 10 or 16, nothing when there are none, when one is not a digit or
// when the value does not fit 64 bits.
std::optional<uint64_t> ReadDigits(std::string_view text, unsigned base);
// An unsigned number, decimal or 0x hex (never octal).
std::optional<uint64_t> ReadUnsigned(std::string_view text);

// A 32-bit number, decimal or 0x hex; `what` names it in the error.
uint32_t ReadOptionNumber(const std::string& text, const std::string& what);
// A memory size: bytes, or with K or M.
uint32_t ReadMemorySize(const std::string& text);

// Sets the option `name` ("--memory") of `options` from its value (nothing for a flag).
// OptionError when the value is malformed, missing or given to a flag, or when no board option
// has that name.
void SetBoardOption(BoardOptions& options, std::string_view name,
                    const std::optional<std::string>& value);

// Reads a whole list of words: "--memory 2M" or "--memory=2M", flags alone. An option other
// than --number and --text given twice, and any word that is not a board option, is an
// OptionError.
BoardOptions ReadBoardOptions(const std::vector<std::string>& words);

}  // namespace board
