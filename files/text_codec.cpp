/*
 * Converts text by way of code points: the decoders turn UTF-16 units or UTF-8 bytes into a
 * u32string, and the encoders write code points out again. Decoding never fails, since malformed
 * input is kept as single code points. What to do with a lone surrogate is therefore left to the
 * two UTF-16 to UTF-8 functions, which differ only in that. The little-endian pair at the end just
 * moves units to and from bytes, without looking at surrogates.
 */
#include "files/text_codec.h"

#include "files/little_endian.h"

namespace files {

namespace {

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

std::u32string CodePointsOfUtf16(std::u16string_view units) {
    std::u32string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

std::u16string Utf16OfCodePoints(std::u32string_view text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
            // and lower ten bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u32string CodePointsOfUtf8(std::string_view bytes) {
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        // C0 and C1 could only begin overlong forms, and F5 and above only values past 0x10FFFF,
        // so none of them counts as a lead byte.
        const unsigned extra = lead >= 0xF0 && lead <= 0xF4   ? 3
                               : lead >= 0xE0 && lead <= 0xEF ? 2
                               : lead >= 0xC2 && lead <= 0xDF ? 1
                                                              : 0;
        if (extra == 0) {  // ASCII, or a byte that starts no sequence
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
        // The last continuation byte must lie within the input; the loop reads nothing when it
        // does not.
        bool valid = i + extra < bytes.size();
        for (unsigned k = 1; valid && k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = c << 6 | (next & 0x3F);
        }
        // E0 80 AF would decode to 0x2F, which fits in one byte. Two-byte forms need no such test,
        // as a lead of C2 or more gives at least 0x80.
        const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
        const bool outside = c > 0x10FFFF || IsSurrogate(c);
        if (valid && (overlong || outside)) valid = false;
        if (!valid) {
            // Only the lead is used up, so the bytes after it are decoded afresh: C3 41 gives
            // U+00C3 and then "A".
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// Does not check c, so callers must deal with surrogates first. U+20AC takes the three-byte branch
// and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (char32_t c : CodePointsOfUtf16(text)) {
        // Pairs were joined while decoding, so a surrogate still here has no partner.
        if (IsSurrogate(c)) return std::nullopt;
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16ToUtf8Shown(std::u16string_view text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    for (char32_t c : CodePointsOfUtf16(text))
        AppendUtf8(out, IsSurrogate(c) ? kReplacement : c);
    return out;
}

std::u16string Utf16OfLittleEndian(std::string_view bytes) {
    std::u16string units;
    // Written as i + 1 so that an empty input does not wrap around, as size() - 1 would.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(
            LittleEndian16(reinterpret_cast<const uint8_t*>(bytes.data() + i))));
    return units;
}

std::string LittleEndianOfUtf16(std::u16string_view units) {
    std::string out;
    for (char16_t unit : units) {
        // Shifts and masks put the low byte first whatever the machine's own byte order: 0x20AC
        // becomes AC 20.
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

}  // namespace files
