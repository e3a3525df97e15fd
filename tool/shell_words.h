// Splitting a script line into words the way a POSIX shell does, without expansions: blanks
// separate words; '…' keeps everything literally; "…" keeps everything but \" and \\; a
// backslash outside quotes takes the next character literally; an unquoted # at the start of a
// word starts a comment. Throws UsageError for an unterminated quote.
#pragma once

#include <string>
#include <vector>

namespace tool {

std::vector<std::string> ShellWords(const std::string& line);

}  // namespace tool
