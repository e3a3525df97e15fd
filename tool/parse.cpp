/*
 * Turns text into unsigned, signed, size and display-mode values, and refuses text that is not a
 * number through to its last character or is out of range. ParseU32, ParseI64 and ParseSize go
 * through Unsigned, which picks the base and leaves the digit work to Digits. ParseMode calls
 * Digits directly for its three dimensions, so those are decimal. The helpers return nullopt for
 * bad input, and the public functions turn that into a UsageError that quotes the text through
 * Echo.
 */
#include "parse.h"

#include <fmt/format.h>

#include <cstddef>
#include <limits>
#include <optional>

#include "command.h"
#include "echo.h"

namespace tool {

namespace {

// Digits of text from position start in the given base; nullopt when there are none, when a
// character is not a digit, or when the value does not fit 64 bits.
std::optional<uint64_t> Digits(const std::string& text, size_t start, unsigned base) {
    if (start >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Tested before the multiplication, which would wrap silently. In base 10 with value
        // 1844674407370955161, a digit 5 still passes and gives the 64-bit maximum; a digit 6
        // lowers the quotient by one and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// A lone "0" has no prefix and reads as decimal zero. "0x" has one, and Digits then finds nothing
// after it and returns nullopt.
bool HasHexPrefix(const std::string& text, size_t at) {
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// An unsigned number, decimal or 0x hex, starting at position start.
std::optional<uint64_t> Unsigned(const std::string& text, size_t start) {
    if (HasHexPrefix(text, start)) return Digits(text, start + 2, 16);
    return Digits(text, start, 10);
}

[[noreturn]] void NotANumber(const std::string& text, const std::string& what) {
    throw UsageError(fmt::format("{}: '{}' is not a number (decimal or 0x hex)", what, Echo(text)));
}

}  // namespace

uint32_t ParseU32(const std::string& text, const std::string& what) {
    auto value = Unsigned(text, 0);
    if (!value) NotANumber(text, what);
    if (*value > std::numeric_limits<uint32_t>::max())
        throw UsageError(fmt::format("{}: {} does not fit 32 bits", what, Echo(text)));
    return static_cast<uint32_t>(*value);
}

int64_t ParseI64(const std::string& text, const std::string& what) {
    bool negative = !text.empty() && text[0] == '-';
    // The minus is skipped before the prefix test, so "-0x10" is -16. A plus or a second minus
    // reaches Digits and is refused.
    auto value = Unsigned(text, negative ? 1 : 0);
    if (!value) NotANumber(text, what);
    constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;
    // The negative side reaches one further: 2^63 is accepted after a minus, but 2^63 - 1 is the
    // largest without one.
    if (*value > (negative ? kMaxMagnitude : kMaxMagnitude - 1))
        throw UsageError(fmt::format("{}: {} does not fit 64 bits", what, Echo(text)));
    // Subtracting in uint64_t keeps the lowest value defined: 0 - 2^63 wraps to 2^63, which
    // converts to the int64_t minimum. Negating after the cast would overflow.
    return negative ? static_cast<int64_t>(0 - *value) : static_cast<int64_t>(*value);
}

uint32_t ParseSize(const std::string& text) {
    const std::string what = "memory size";
    if (text.empty()) NotANumber(text, what);
    uint64_t unit = 1;
    std::string digits = text;
    char last = text.back();
    if (last == 'K' || last == 'k') unit = uint64_t{1} << 10;
    if (last == 'M' || last == 'm') unit = uint64_t{1} << 20;
    // "K" alone leaves an empty string here, which Unsigned refuses.
    if (unit != 1) digits.pop_back();
    auto value = Unsigned(digits, 0);
    if (!value) throw UsageError(fmt::format("{}: '{}' is not bytes, nK or nM", what, Echo(text)));
    // Divides the limit instead of multiplying the value, so the test cannot overflow: with M the
    // quotient is 4095, so 4095M passes and 4096M does not.
    if (*value > std::numeric_limits<uint32_t>::max() / unit)
        throw UsageError(fmt::format("{}: {} does not fit 32 bits", what, Echo(text)));
    return static_cast<uint32_t>(*value * unit);
}

ModeRequest ParseMode(const std::string& text) {
    auto bad = [&] {
        return UsageError(fmt::format(
            "mode '{}': expected WIDTHxHEIGHTxBPP[@HZ], e.g. 800x600x16@60", Echo(text)));
    };
    ModeRequest request{};
    size_t at = text.find('@');
    // Without an '@', at is npos and substr takes the whole text.
    std::string size = text.substr(0, at);
    if (at != std::string::npos) request.RefreshWord = ParseU32(text.substr(at + 1), "refresh");

    uint32_t* fields[] = {&request.Width, &request.Height, &request.BitsPerPixel};
    size_t start = 0;
    for (size_t i = 0; i < 3; ++i) {
        // The last field runs to the end of the text, so "800x600x16x2" leaves "16x2" for Digits,
        // which refuses the x.
        size_t end = i < 2 ? size.find('x', start) : size.size();
        if (end == std::string::npos) throw bad();
        auto value = Digits(size.substr(start, end - start), 0, 10);
        if (!value || *value > std::numeric_limits<uint32_t>::max()) throw bad();
        *fields[i] = static_cast<uint32_t>(*value);
        start = end + 1;
    }
    return request;
}

}  // namespace tool
