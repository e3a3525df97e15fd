#include "miniport/number_text.h"

namespace ruziru {

namespace {
constexpr char kDigits[] = "0123456789abcdef";
constexpr unsigned kDigitStore = 10;  // every 32-bit value in bases 10 to 16
constexpr int32_t kLowestBase = 2;
constexpr int32_t kHighestBase = 16;
constexpr uint8_t kLetterBias = 55;  // 'A' - 10

int32_t DigitValue(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    return static_cast<int8_t>(c) - kLetterBias;
}
}  // namespace

int32_t ParseNumber(const char* text, uint32_t base) {
    if (text == nullptr) return 0;
    while (*text == ' ')
        ++text;
    if (*text == 0) return 0;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    if (*text == '+') ++text;
    if (base == 0) return 0;

    uint32_t accumulator = 0;
    for (;; ++text) {
        uint32_t digit = static_cast<uint32_t>(DigitValue(*text));
        if (digit >= base) break;
        accumulator = accumulator * base + digit;
    }
    if (negative) accumulator = 0u - accumulator;
    return static_cast<int32_t>(accumulator);
}

char* FormatNumber(char* out, uint32_t value, int32_t base) {
    if (out == nullptr) return out;
    out[0] = 0;
    if (base < kLowestBase || base > kHighestBase) return out;

    unsigned length = 0;
    if (base == 10 && static_cast<int32_t>(value) < 0) {
        out[length++] = '-';
        value = 0u - value;
    }
    char digits[kDigitStore];
    unsigned count = 0;
    const uint32_t divisor = static_cast<uint32_t>(base);
    do {
        // A number that needs more digits than the store holds (bases 2 to 9 only) is not
        // formatted at all: the text stays empty rather than losing its high digits.
        if (count == kDigitStore) {
            out[0] = 0;
            return out;
        }
        digits[count++] = kDigits[value % divisor];
        value /= divisor;
    } while (value != 0);

    while (count > 0)
        out[length++] = digits[--count];
    out[length] = 0;
    return out;
}

}  // namespace ruziru
