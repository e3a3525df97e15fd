// The CLI11 validators the tool's parsers share, each failing in the tool's own words: numbers
// read by the tool's parser, ranges, names standing for numbers, and fixed choices.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "names.h"

namespace tool {

// Reads a number (decimal or 0x hex) and passes it on in decimal.
CLI::Validator NumberReading(const std::string& what);
// Refuses a decimal number outside low..high (CLI::Range underneath).
CLI::Validator InRange(uint32_t low, uint32_t high);
// Turns a name of the table, in any letter case, into its number; anything else passes.
CLI::Validator NameReading(NameTable table);
// Only these words, in any letter case (CLI::CheckedTransformer); passes them on spelt as given.
CLI::Validator OneOf(const std::vector<std::string>& words);
// "A, B or C".
std::string Alternatives(const std::vector<std::string>& words);

}  // namespace tool
