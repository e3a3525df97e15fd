/*
 * Formats text, numbers and JSON keys one character at a time through put, which passes the buffer
 * to the output's write callback once it is full; end_line passes on the rest.
 */
#include "script_output.h"

namespace ruziru_qemu {

void LineWriter::put(char c) {
    if (used_ == sizeof(buffer_)) flush();
    buffer_[used_++] = c;
}

void LineWriter::flush() {
    if (used_ > 0) output_.write(output_.self, buffer_, used_);
    used_ = 0;
}

LineWriter& LineWriter::text(const char* text) {
    while (*text != 0)
        put(*text++);
    return *this;
}

LineWriter& LineWriter::number(uint32_t value) {
    // Ten digits hold the largest value, 4294967295; they come out lowest first, so they are put
    // in reverse.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        put(digits[--count]);
    return *this;
}

LineWriter& LineWriter::signed_number(int32_t value) {
    if (value >= 0) return number(static_cast<uint32_t>(value));
    put('-');
    // Negating as unsigned avoids overflow for INT32_MIN, which gives 2147483648.
    return number(0u - static_cast<uint32_t>(value));
}

LineWriter& LineWriter::hex(uint32_t value) {
    int shift = 28;
    // Stopping at shift 0 leaves one digit for zero.
    while (shift > 0 && (value >> shift) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        put("0123456789abcdef"[(value >> shift) & 0xF]);
    return *this;
}

LineWriter& LineWriter::hex64(uint64_t value) {
    const auto high = static_cast<uint32_t>(value >> 32);
    const auto low = static_cast<uint32_t>(value);
    if (high == 0) return hex(low);
    hex(high);
    // The low half keeps its leading zeros: 0x100000002 prints as 100000002, not 12.
    for (int shift = 28; shift >= 0; shift -= 4)
        put("0123456789abcdef"[(low >> shift) & 0xF]);
    return *this;
}

LineWriter& LineWriter::key(const char* name, bool first) {
    if (!first) put(',');
    put('"');
    text(name);
    put('"');
    put(':');
    return *this;
}

void LineWriter::end_line() {
    put('\n');
    flush();
}

}  // namespace ruziru_qemu
