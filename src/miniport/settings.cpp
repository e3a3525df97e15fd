/*
 * Turns names and values into miniport requests. The number and per-mode text calls all go through
 * ReadValue or WriteValue, which build the request and send it; the per-mode calls first compose
 * the value name with BuildModeValueName. ReadValue reports a failure as 0 bytes and WriteValue as
 * 1, so the miniport's own result codes stop here.
 */
#include "miniport/settings.h"

#include "miniport/miniport_requests.h"
#include "miniport/number_text.h"
#include "miniport/value_names.h"

namespace ruziru {

namespace {
constexpr uint32_t kNumberBytes = 4;
constexpr uint32_t kDefaultMemorySize = 0x800000;

uint32_t TextLength(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// Appends text to the value name in out, which already holds length characters; the name
// never grows past its buffer.
unsigned AppendText(char* out, unsigned length, const char* text) {
    // The + 1 keeps a place for the NUL, so a name stops at 79 characters and the rest is dropped.
    for (; *text != 0 && length + 1 < kValueNameBytes; ++text)
        out[length++] = *text;
    out[length] = 0;
    return length;
}

unsigned AppendDecimal(char* out, unsigned length, uint32_t value) {
    char digits[kNumberTextBytes];
    // FormatNumber treats base 10 as signed, so a value from 0x80000000 up gets a minus sign:
    // 0xFFFFFFFF becomes "-1".
    return AppendText(out, length, FormatNumber(digits, value, 10));
}
}  // namespace

uint32_t ReadValue(TimingContext* context, const char* name, void* buffer, uint32_t size) {
    if (buffer == nullptr && size != 0) return 0;
    ValueRequest request;
    if (BuildValueRequest(name, request) != 0) return 0;
    uint32_t returned = 0;
    if (MiniportReadValue(context, request, buffer, size, &returned) != 0) return 0;
    // Clamped so that the count never exceeds the caller's buffer; ReadModeText places its NUL by
    // it.
    return returned < size ? returned : size;
}

uint32_t WriteValue(TimingContext* context, const char* name, const void* data, uint32_t size) {
    if (data == nullptr && size != 0) return 1;
    ValueRequest request;
    if (BuildValueRequest(name, request) != 0) return 1;
    return MiniportWriteValue(context, request, data, size) == 0 ? 0 : 1;
}

uint32_t ReadNumber(TimingContext* context, const char* name, uint32_t fallback) {
    uint8_t bytes[kNumberBytes] = {0, 0, 0, 0};
    // Only a read of no bytes gives the fallback; a stored 0 is returned as 0. A value shorter
    // than four bytes leaves the cleared high bytes zero.
    if (ReadValue(context, name, bytes, kNumberBytes) == 0) return fallback;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

uint32_t WriteNumber(TimingContext* context, const char* name, uint32_t value) {
    // Low byte first, the order ReadNumber reassembles: 0x800000 is stored as 00 00 80 00.
    const uint8_t bytes[kNumberBytes] = {
        static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteValue(context, name, bytes, kNumberBytes);
}

char* BuildModeValueName(const char* base, uint32_t first, uint32_t second, uint32_t third,
                         uint32_t fourth, char* out) {
    if (out == nullptr) return out;
    unsigned length = AppendText(out, 0, base != nullptr ? base : "");
    // The first two numbers go in only as a pair. "Adjust" with 640, 480, 8 and 60 gives
    // "Adjust640x480x8x60"; a zero fourth number drops the last part.
    if (first != 0 && second != 0) {
        length = AppendDecimal(out, length, first);
        length = AppendText(out, length, "x");
        length = AppendDecimal(out, length, second);
    }
    if (third != 0) {
        length = AppendText(out, length, "x");
        length = AppendDecimal(out, length, third);
    }
    if (fourth != 0) {
        length = AppendText(out, length, "x");
        AppendDecimal(out, length, fourth);
    }
    return out;
}

uint32_t ReadModeText(TimingContext* context, const char* base, char* text, uint32_t first,
                      uint32_t second, uint32_t third, uint32_t fourth) {
    if (text == nullptr) return 1;
    char name[kValueNameBytes];
    BuildModeValueName(base, first, second, third, fourth, name);
    uint32_t read = ReadValue(context, name, text, kTextValueBytes);
    // The text ends where the value ends, and a value that fills the whole buffer without a
    // NUL keeps its first 79 characters.
    text[read < kTextValueBytes ? read : kTextValueBytes - 1] = 0;
    return read == 0 ? 1 : 0;
}

uint32_t WriteModeText(TimingContext* context, const char* base, const char* text, uint32_t first,
                       uint32_t second, uint32_t third, uint32_t fourth) {
    if (text == nullptr) return 1;
    char name[kValueNameBytes];
    BuildModeValueName(base, first, second, third, fourth, name);
    // The NUL is stored too, so an empty text is one byte long and ReadModeText can tell it from a
    // missing value.
    return WriteValue(context, name, text, TextLength(text) + 1);
}

uint32_t RecordModeUsed(TimingContext* context, uint32_t width, uint32_t height,
                        uint32_t bitsPerPixel) {
    char name[kValueNameBytes];
    // The zero fourth number ends the name at the depth, as in MODES_USED\640x480x16.
    BuildModeValueName(kValueModesUsed, width, height, bitsPerPixel, 0, name);
    return WriteNumber(context, name, 1);
}

uint32_t ReadMemorySize(TimingContext* context) {
    return ReadNumber(context, kValueMemorySize, kDefaultMemorySize);
}

}  // namespace ruziru
