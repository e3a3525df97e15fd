#include "files/echo.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace files {

namespace {

constexpr size_t kEchoCharacters = 60;
constexpr size_t kLineCharacters = 400;

// \x1b or \u0085: the escape a control byte or character is shown as.
std::string Escape(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool ContinuesCharacter(unsigned char c) {
    return (c & 0xC0) == 0x80;  // a UTF-8 continuation byte: part of the character before
}

std::string Escaped(std::string_view text, size_t limit) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!ContinuesCharacter(c) && characters++ == limit) return out + "…";
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F)
            out += Escape("\\x%02x", c);
        // The C1 controls U+0080 to U+009F (0xC2 0x80 to 0xC2 0x9F) drive a terminal as the C0
        // ones do.
        else if (c == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            out += Escape("\\u%04x", static_cast<unsigned char>(text[++i]));
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

std::string Echo(std::string_view text) {
    return Escaped(text, kEchoCharacters);
}

// A message names its file first and says what went wrong last, so a long one loses the middle
// of what it names, never the reason at its end.
std::string OneSafeLine(std::string_view text) {
    const std::string whole = Escaped(text, std::string::npos);
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < whole.size(); ++i)
        if (!ContinuesCharacter(static_cast<unsigned char>(whole[i]))) starts.push_back(i);
    if (starts.size() <= kLineCharacters) return whole;
    const size_t kept = (kLineCharacters - 1) / 2;
    return whole.substr(0, starts[kept]) + "…" + whole.substr(starts[starts.size() - kept]);
}

}  // namespace files
