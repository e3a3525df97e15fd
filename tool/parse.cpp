/*
 * Turns command-line text into numbers, sizes and mode requests. The digits are read by the
 * board's option readers, and their failures leave here as UsageError, either translated by
 * AsUsage or thrown where a reader returns no value.
 */
#include "parse.h"

#include <fmt/format.h>

#include <cstddef>
#include <limits>
#include <optional>

#include "board/option_reading.h"
#include "command.h"
#include "echo.h"

namespace tool {

namespace {

// The board's reading of an option's number, failing in the tool's words.
template <typename Read>
auto AsUsage(Read read) {
    try {
        return read();
    } catch (const board::OptionError& e) {
        throw UsageError(e.what());
    }
}

[[noreturn]] void NotANumber(const std::string& text, const std::string& what) {
    throw UsageError(fmt::format("{}: '{}' is not a number (decimal or 0x hex)", what, Echo(text)));
}

}  // namespace

uint32_t ParseU32(const std::string& text, const std::string& what) {
    return AsUsage([&] { return board::ReadOptionNumber(text, what); });
}

// The sign is taken off first and the magnitude read as unsigned, so the range check can allow one
// more below zero than above it.
int64_t ParseI64(const std::string& text, const std::string& what) {
    bool negative = !text.empty() && text[0] == '-';
    auto value = board::ReadUnsigned(std::string_view(text).substr(negative ? 1 : 0));
    if (!value) NotANumber(text, what);
    constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;
    if (*value > (negative ? kMaxMagnitude : kMaxMagnitude - 1))
        throw UsageError(fmt::format("{}: {} does not fit 64 bits", what, Echo(text)));
    // Negating while still unsigned keeps the lowest value defined: for -9223372036854775808 the
    // magnitude is 2^63, 0 minus it wraps to 2^63 again, and the cast gives the minimum.
    return negative ? static_cast<int64_t>(0 - *value) : static_cast<int64_t>(*value);
}

uint32_t ParseSize(const std::string& text) {
    return AsUsage([&] { return board::ReadMemorySize(text); });
}

ModeRequest ParseMode(const std::string& text) {
    auto bad = [&] {
        return UsageError(fmt::format(
            "mode '{}': expected WIDTHxHEIGHTxBPP[@HZ], e.g. 800x600x16@60", Echo(text)));
    };
    ModeRequest request{};
    size_t at = text.find('@');
    // Without an '@' the position is npos, and substr then takes the whole text.
    std::string size = text.substr(0, at);
    if (at != std::string::npos) request.RefreshWord = ParseU32(text.substr(at + 1), "refresh");

    uint32_t* fields[] = {&request.Width, &request.Height, &request.BitsPerPixel};
    size_t start = 0;
    // The first two fields end at an 'x', the last at the end of the text: 800x600x16 is cut at
    // 0-3, 4-7 and 8-10. A missing 'x' is refused before its position is used.
    for (size_t i = 0; i < 3; ++i) {
        size_t end = i < 2 ? size.find('x', start) : size.size();
        if (end == std::string::npos) throw bad();
        auto value = board::ReadDigits(std::string_view(size).substr(start, end - start), 10);
        if (!value || *value > std::numeric_limits<uint32_t>::max()) throw bad();
        *fields[i] = static_cast<uint32_t>(*value);
        start = end + 1;
    }
    return request;
}

}  // namespace tool
