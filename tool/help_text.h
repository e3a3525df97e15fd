// Text of the help and of the command-line errors: rows that fit 100 columns, the nearest valid
// name to a mistyped one, and CLI11's messages in the tool's own voice.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "names.h"

namespace tool {

inline constexpr size_t kHelpColumns = 100;

// "  NAME  description" rows, the descriptions wrapped to kHelpColumns and aligned after the
// longest name up to `widest`; a longer name gets its description on the next line.
std::string HelpRows(const std::vector<std::pair<std::string, std::string>>& rows,
                     size_t widest = 30);
// The rows of a name table: "NUMBER  NAME  what".
std::string NameRows(NameTable table, bool hex = false);

// The name among `names` nearest to `typed` (edit distance, letter case ignored), when it is
// near enough to be what was meant.
std::optional<std::string> Nearest(const std::string& typed, const std::vector<std::string>& names);
// "; did you mean 'x'?" or nothing.
std::string Suggestion(const std::string& typed, const std::vector<std::string>& names);

// A CLI11 message reworded as the tool's others read: lower case, the tool's own phrases.
std::string CliMessage(const std::string& message);

}  // namespace tool
