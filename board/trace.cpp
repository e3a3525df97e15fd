#include "board/trace.h"

#include <bit>
#include <cstring>
#include <utility>

namespace board {

namespace {

// The fields are made eight digits at a time, as the bytes of one word in the order they are
// written, and stored whole; the leading zeros are shifted out first. A store may run up to
// eight bytes past its field, within the line's room, and the next field writes over that.
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
void Store(char* out, uint64_t word) {
    std::memcpy(out, &word, sizeof word);
}

// The eight decimal digits of a value below 10^8, most significant first: the value split
// into halves of four digits, each half into pairs, each pair into digits, every lane at once.
[[gnu::always_inline]] inline uint64_t EightDecimalDigits(uint32_t value) {
    uint64_t x = value / 10000 | uint64_t{value % 10000} << 32;
    uint64_t quotient = (x * 5243 >> 19) & 0x0000007F0000007F;  // lane / 100 below 43,699
    x = quotient | (x - quotient * 100) << 16;
    quotient = (x * 103 >> 10) & 0x000F000F000F000F;  // lane / 10 below 179
    x = quotient | (x - quotient * 10) << 8;
    return x + 0x3030303030303030;
}

// The eight decimal digits of the sum of two values whose digits these are, when it is below
// 10^8: digit by digit, every lane at once. With the most significant digit in the top byte,
// a lane that reaches 10 carries into the next; adding 246 to each lane makes it overflow into
// it, and a lane that did not (its top bit set) takes the 246 back.
[[gnu::always_inline]] inline uint64_t SumOfEightDecimalDigits(uint64_t a, uint64_t b) {
    constexpr uint64_t kLanes = 0x0101010101010101;
    const uint64_t x = __builtin_bswap64(a - 0x30 * kLanes);
    const uint64_t y = __builtin_bswap64(b - 0x30 * kLanes);
    uint64_t sum = x + y + 0xF6 * kLanes;
    sum -= (sum >> 7 & kLanes) * 0xF6;
    return __builtin_bswap64(sum) + 0x30 * kLanes;
}

// The eight lower-case hexadecimal digits of value, most significant first.
[[gnu::always_inline]] inline uint64_t EightHexDigits(uint32_t value) {
    uint64_t x = value;
    x = (x | x << 16) & 0x0000FFFF0000FFFF;
    x = (x | x << 8) & 0x00FF00FF00FF00FF;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0F;  // byte i holds digit i, the least significant first
    x = __builtin_bswap64(x);
    const uint64_t letters = (x + 0x0606060606060606) >> 4 & 0x0101010101010101;
    return x + 0x3030303030303030 + letters * ('a' - '9' - 1);
}

// Digits of a value below 10^8: from the bits it takes, then one comparison.
[[gnu::always_inline]] inline unsigned DecimalDigits(uint32_t value) {
    static constexpr uint32_t kPowers[] = {0,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};
    const unsigned guess = (32 - static_cast<unsigned>(std::countl_zero(value | 1))) * 1233 >> 12;
    return guess + (value >= kPowers[guess] ? 1 : 0);
}

// The digits of a value below 10^8, no leading zero; returns the end of them.
[[gnu::always_inline]] inline char* PutShortDecimal(char* out, uint32_t value) {
    const unsigned digits = DecimalDigits(value);
    Store(out, EightDecimalDigits(value) >> 8 * (8 - digits));
    return out + digits;
}

[[gnu::always_inline]] inline char* PutEightDigits(char* out, uint32_t value) {
    Store(out, EightDecimalDigits(value));
    return out + 8;
}

constexpr uint32_t kEightDigits = 100000000;

// The decimal digits of value, no leading zero; returns the end of them.
char* PutDecimal(char* out, uint64_t value) {
    if (value < kEightDigits) return PutShortDecimal(out, static_cast<uint32_t>(value));
    const uint64_t high = value / kEightDigits;
    const auto low = static_cast<uint32_t>(value % kEightDigits);
    if (high < kEightDigits)
        return PutEightDigits(PutShortDecimal(out, static_cast<uint32_t>(high)), low);
    char* at = PutShortDecimal(out, static_cast<uint32_t>(high / kEightDigits));
    at = PutEightDigits(at, static_cast<uint32_t>(high % kEightDigits));
    return PutEightDigits(at, low);
}

// A short text as the bytes of a word, in order, and its length.
struct Words {
    uint64_t text;
    size_t length;
};
constexpr Words Packed(const char* text) {
    Words words{0, 0};
    for (; text[words.length] != 0; ++words.length)
        words.text |= uint64_t{static_cast<uint8_t>(text[words.length])} << 8 * words.length;
    return words;
}

// " in" or " out" and the width: the three widths of a port access from a table.
char* PutDirection(char* out, bool write, uint8_t bits) {
    static constexpr Words kWidths[2][3] = {
        {Packed(" in8"), Packed(" in16"), Packed(" in32")},
        {Packed(" out8"), Packed(" out16"), Packed(" out32")},
    };
    if (bits == 8 || bits == 16 || bits == 32) [[likely]] {
        const Words& words = kWidths[write][bits >> 4];  // 8, 16, 32 to 0, 1, 2
        Store(out, words.text);
        return out + words.length;
    }
    std::memcpy(out, write ? " out" : " in ", 4);
    return PutShortDecimal(out + (write ? 4 : 3), bits);
}

// The four lower-case hexadecimal digits of a 16-bit value, most significant first.
[[gnu::always_inline]] inline uint32_t FourHexDigits(uint16_t value) {
    uint32_t x = value;
    x = (x | x << 8) & 0x00FF00FF;
    x = (x | x << 4) & 0x0F0F0F0F;  // byte i holds digit i, the least significant first
    x = __builtin_bswap32(x);
    const uint32_t letters = (x + 0x06060606) >> 4 & 0x01010101;
    return x + 0x30303030 + letters * ('a' - '9' - 1);
}

// The hexadecimal digits of a port number, no leading zero; returns the end of them.
[[gnu::always_inline]] inline char* PutPort(char* out, uint16_t port) {
    const unsigned digits = (19 - static_cast<unsigned>(std::countl_zero(uint16_t(port | 1)))) / 4;
    const uint32_t word = FourHexDigits(port) >> 8 * (4 - digits);
    std::memcpy(out, &word, sizeof word);
    return out + digits;
}

// The hexadecimal digits of value, no leading zero; returns the end of them.
[[gnu::always_inline]] inline char* PutHex(char* out, uint32_t value) {
    const unsigned digits = (35 - static_cast<unsigned>(std::countl_zero(value | 1))) / 4;
    Store(out, EightHexDigits(value) >> 8 * (8 - digits));
    return out + digits;
}

}  // namespace

Trace::~Trace() {
    if (file_) write_kept_lines();
}

void Trace::open_file(const std::string& path) {
    file_ = std::make_unique<files::OutputFile>(path);
    if (!kept_) kept_ = std::make_unique<char[]>(kBlockBytes);
    kept_bytes_ = 0;
    keep_up_to_ = file_->is_stdout() ? 0 : kBlockBytes - kMaxLine;
    set_active(true);
}

void Trace::close_file() {
    if (!file_) return;
    write_kept_lines();
    std::unique_ptr<files::OutputFile> file = std::move(file_);
    set_active(recording_);
    file->close();
}

void Trace::write_kept_lines() {
    file_->write({kept_.get(), kept_bytes_});
    kept_bytes_ = 0;
}

[[gnu::always_inline]] inline char* Trace::put_time(char* out, uint64_t ns) {
    uint64_t low_digits;
    uint32_t low;
    // The usual line: the same step from the line before (a bus access), and the last eight
    // digits still below 10^8, so the digits above them are the same.
    if (ns >= last_ns_ && ns - last_ns_ == step_ns_ && last_low_ + step_ns_ < kEightDigits)
        [[likely]] {
        low = last_low_ + static_cast<uint32_t>(step_ns_);
        low_digits = SumOfEightDecimalDigits(last_low_digits_, step_digits_);
    } else {
        if (ns >= last_ns_ && ns - last_ns_ < kEightDigits) {
            step_ns_ = ns - last_ns_;
            step_digits_ = EightDecimalDigits(static_cast<uint32_t>(step_ns_));
        }
        const uint64_t high = ns / kEightDigits;
        if (high != time_high_) {
            time_high_ = high;
            char digits[kMaxLine];
            time_high_length_ =
                high == 0 ? 0 : static_cast<size_t>(PutDecimal(digits, high) - digits);
            std::memcpy(time_high_digits_, digits, sizeof time_high_digits_);
        }
        low = static_cast<uint32_t>(ns - high * kEightDigits);
        low_digits = EightDecimalDigits(low);
    }
    last_ns_ = ns;
    last_low_ = low;
    last_low_digits_ = low_digits;
    if (time_high_length_ == 0) {
        const unsigned digits = DecimalDigits(low);
        Store(out, low_digits >> 8 * (8 - digits));
        return out + digits;
    }
    std::memcpy(out, time_high_digits_, sizeof time_high_digits_);
    Store(out + time_high_length_, low_digits);
    return out + time_high_length_ + 8;
}

size_t Trace::format(const PortAccess& access, char* line) {
    char* at = put_time(line, access.ns);
    at = PutDirection(at, access.write, access.bits);
    *at++ = ' ';
    at = PutPort(at, access.port);
    *at++ = ' ';
    at = PutHex(at, access.value);
    *at++ = '\n';
    return static_cast<size_t>(at - line);
}

void Trace::log(const PortAccess& access) {
    if (recording_) recorded_.push_back(access);
    if (file_) {
        kept_bytes_ += format(access, kept_.get() + kept_bytes_);
        if (kept_bytes_ > keep_up_to_) write_kept_lines();
    }
}

}  // namespace board
