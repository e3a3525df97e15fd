// Text from outside (arguments, script lines, file names) shown back in a message: short and
// with its control bytes escaped, so that hostile input can neither flood the terminal nor
// drive it.
#pragma once

#include <string>
#include <string_view>

namespace files {

// At most 60 characters of text, then "…"; control bytes as \n, \t, \r or \xNN,
// the C1 controls as \u0080 to \u009f.
std::string Echo(std::string_view text);

// A whole message as one line: control bytes escaped, at most 400 characters; a longer one
// keeps its start and its end (the reason) around a "…".
std::string OneSafeLine(std::string_view text);

}  // namespace files
