/*
 * Lays out help as aligned rows, finds the valid name closest to a mistyped one, and rewords
 * CLI11's messages. Row layout goes through HelpRows, which NameRows feeds from a name table;
 * Suggestion phrases what Nearest picks by EditDistance. The functions work on their arguments
 * alone, and the one thing kept between calls is CliMessage's constant table of compiled patterns.
 */
#include "help_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace tool {

namespace {

// Words of text laid out in lines of at most `width` characters.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        // The 1 is the joining space. An empty line takes a word of whatever length, so one longer
        // than width stays whole and overruns it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Counts the fewest letters inserted, dropped or replaced to turn a into b, ignoring case: "Sett"
// to "set" is 1. Two rows are enough, as previous[j] is the distance from the first i - 1 letters
// of a to the first j of b.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = previous[j - 1] + (Lower(a[i - 1]) != Lower(b[j - 1]));
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes previous, so the result is read from there; an empty a skips
        // the loop and leaves b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

std::string HelpRows(const std::vector<std::pair<std::string, std::string>>& rows, size_t widest) {
    // Rows whose names are too long take a line of their own; then the others line up further
    // right, so that the descriptions do not start in the middle of a name above.
    constexpr size_t kColumnBesideLongNames = 24;
    size_t column = 0;
    for (const auto& row : rows)
        column = row.first.size() <= widest ? std::max(column, row.first.size())
                                            : std::max(column, kColumnBesideLongNames);
    // Two spaces go before the name column and two after. Names of 5 and 12 letters give indent 16
    // and 84 characters for descriptions. The width below is an unsigned subtraction, so widest
    // must stay under 96.
    const size_t indent = 2 + column + 2;
    std::string text;
    for (const auto& [name, description] : rows) {
        std::vector<std::string> lines = Wrapped(description, kHelpColumns - indent);
        if (name.size() > column) {
            text += fmt::format("  {}\n", name);
        } else {
            text += fmt::format("  {:<{}}  {}\n", name, column, lines.empty() ? "" : lines[0]);
            if (!lines.empty()) lines.erase(lines.begin());
        }
        for (const std::string& line : lines)
            text += fmt::format("{:{}}{}\n", "", indent, line);
    }
    return text;
}

std::string NameRows(NameTable table, bool hex) {
    // The number is padded within the first cell (16 in hex is 0x0010), so that the names line up
    // too.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Named& entry : table)
        rows.emplace_back(hex ? fmt::format("{:#06x}  {}", entry.number, entry.name)
                              : fmt::format("{:>2}  {}", entry.number, entry.name),
                          entry.what);
    return HelpRows(rows);
}

// A tie keeps the earlier name. "TvOutptu" is 2 from "TvOutput" and 2 * 3 is within 8, so that
// name is offered. A distance of 0 gives nothing, since only letter case can differ.
std::optional<std::string> Nearest(const std::string& typed,
                                   const std::vector<std::string>& names) {
    std::optional<std::string> best;
    size_t best_distance = 0;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(typed, name);
        if (!best || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    // Near enough: at most a third of the name's letters wrong, and at least one right.
    if (!best || best_distance == 0 || best_distance * 3 > std::max(best->size(), size_t{3}) ||
        best_distance >= typed.size())
        return std::nullopt;
    return best;
}

std::string Suggestion(const std::string& typed, const std::vector<std::string>& names) {
    const std::optional<std::string> nearest = Nearest(typed, names);
    return nearest ? fmt::format("; did you mean '{}'?", *nearest) : std::string();
}

std::string CliMessage(const std::string& message) {
    static const std::pair<std::regex, const char*> kRewordings[] = {
        {std::regex("^(.*): ?Value (.*) not in range (.*) to (.*)$"),
         "$1 must be $3 to $4, got $2"},
        {std::regex("^(\\S+): must be (.*)$"), "$1 must be $2"},
        {std::regex("^(.*) is required$"), "$1 is missing"},
        {std::regex("^(.*): 1 required (.*) missing$"), "$1 needs a value"},
        {std::regex("^(.*): (\\d+) required (.*) missing$"), "$1 needs $2 values"},
        {std::regex("^Expected exactly (\\d+) arguments to (.*), got (\\d+)$"),
         "$2 takes $1 values, got $3"},
        {std::regex("^Expected at least (\\d+) arguments to (.*), got (\\d+)$"),
         "$2 takes $1 values, got $3"},
        {std::regex("^(.*): At Most 1 required but received (\\d+)$"), "$1 given more than once"},
        {std::regex("^(.*): At Most (\\d+) required but received (\\d+)$"),
         "$1 takes at most $2 values, got $3"},
        // CLI11 says "at least" of an option that takes a fixed number of values, as the tool's
        // options all do.
        {std::regex("^(.*): At least (\\d+) required but received (\\d+)$"),
         "$1 takes $2 values, got $3"},
        {std::regex("^Could not convert: (.*)$"), "cannot read $1"},
    };
    // The first pattern to match the whole message wins, so those for exactly 1 must stand before
    // those for a number: "--pitch: 1 required N missing" becomes "--pitch needs a value".
    for (const auto& [pattern, replacement] : kRewordings)
        if (std::regex_match(message, pattern))
            return std::regex_replace(message, pattern, replacement);
    // Other messages lose only their leading capital; two capitals in a row are kept, so "TV mode"
    // stays as it is.
    std::string text = message;
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        (text.size() < 2 || !std::isupper(static_cast<unsigned char>(text[1]))))
        text[0] = Lower(text[0]);
    return text;
}

}  // namespace tool
