// Text between its encodings, the one codec of the board and the tool: UTF-16 (value names and
// the registry editor's files), UTF-8, and code points. A lone surrogate, which only UTF-16 can
// carry, is kept as a code point of its own when decoding, so that a name holding one comes back
// as the same units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace files {

// UTF-16 code units to code points, surrogate pairs joined.
std::u32string CodePointsOfUtf16(std::u16string_view units);
// Code points to UTF-16, those above 0xFFFF as surrogate pairs.
std::u16string Utf16OfCodePoints(std::u32string_view text);
// UTF-8 to code points; a byte that starts no valid sequence is taken as a Latin-1 character,
// as an 8-bit file of the older registry format may hold.
std::u32string CodePointsOfUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t c);
// UTF-16 as UTF-8; nothing when it holds a lone surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
// UTF-16 as UTF-8 for a person: a lone surrogate shows as U+FFFD.
std::string Utf16ToUtf8Shown(std::u16string_view text);

// UTF-16LE bytes to code units (an odd last byte is dropped), and back.
std::u16string Utf16OfLittleEndian(std::string_view bytes);
std::string LittleEndianOfUtf16(std::u16string_view units);

}  // namespace files
