/*
 * Expands an error's sentence into a fixed buffer in one pass, with no allocation. Describe copies
 * plain characters and hands each field such as {x0} to a Sink method; those write through Put,
 * which guards the end of the buffer, and End closes the text.
 */
#include "loader/pe_error.h"

namespace pe {

namespace {

// Appends to a fixed buffer, dropping what does not fit; the NUL always has room.
class Sink {
  public:
    Sink(char* out, size_t size) : out_(out), size_(size) {}

    void Put(char c) {
        // Keeps one byte back for the NUL. Written as a sum, since size_ - 1 would wrap for an
        // empty buffer.
        if (length_ + 1 < size_) out_[length_++] = c;
    }
    void Put(const char* text) {
        while (*text != 0)
            Put(*text++);
    }
    void Hex(uint32_t value) {
        Put("0x");
        Digits(value, 16);
    }
    void Decimal(uint32_t value) { Digits(value, 10); }
    // A name from the file may hold any byte; a terminal must not take one as a control.
    void Name(const Text& text) {
        for (uint32_t i = 0; i < text.length; ++i) {
            const auto c = static_cast<unsigned char>(text.bytes[i]);
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                Put(static_cast<char>(c));
            } else {
                Put('\\');
                Put('x');
                Put(kDigits[c >> 4]);
                Put(kDigits[c & 15]);
            }
        }
    }
    void Section(const SectionLabel& label) {
        Put("section ");
        Decimal(label.index);
        Put(" (");
        if (label.name[0] == 0) {
            Put("no name");
        } else {
            const Text name{label.name, Length(label.name)};
            Name(name);
        }
        Put(')');
    }
    size_t End() {
        if (size_ > 0) out_[length_] = 0;
        return length_;
    }

  private:
    static constexpr char kDigits[] = "0123456789abcdef";

    static uint32_t Length(const char* text) {
        uint32_t n = 0;
        while (text[n] != 0)
            ++n;
        return n;
    }
    void Digits(uint32_t value, uint32_t base) {
        // Enough for the largest value in decimal, 4294967295; digits come out lowest first and
        // are then put in reverse.
        char reversed[10];
        int n = 0;
        do {
            reversed[n++] = kDigits[value % base];
            value /= base;
        } while (value != 0);
        while (n > 0)
            Put(reversed[--n]);
    }

    char* out_;
    size_t size_;
    size_t length_ = 0;
};

}  // namespace

size_t Describe(const Error& error, char* out, size_t size) {
    Sink sink(out, size);
    if (error.reason == nullptr) {
        sink.Put("no error");
        return sink.End();
    }
    for (const char* p = error.reason; *p != 0; ++p) {
        // Each test guards the next: p[2] is looked at only when p[1] is not the NUL, p[3] only
        // when p[2] is a digit, so a brace near the end reads nothing past it.
        const bool field = p[0] == '{' && p[1] != 0 && (p[2] == '0' || p[2] == '1') && p[3] == '}';
        if (!field) {
            sink.Put(*p);
            continue;
        }
        const int which = p[2] - '0';
        switch (p[1]) {
            case 's':
                sink.Section(error.section[which]);
                break;
            case 'x':
                sink.Hex(error.value[which]);
                break;
            case 'd':
                sink.Decimal(error.value[which]);
                break;
            case 'n':
                sink.Name(error.name[which]);
                break;
            default:
                // An unknown letter prints its brace and skips the jump below, so the rest follows
                // as plain text.
                sink.Put(*p);
                continue;
        }
        // With the loop's own step this passes the field's four characters.
        p += 3;
    }
    return sink.End();
}

}  // namespace pe
