/*
 * Turns the bytes of a registry file into one key with a map of values, and writes such a map back
 * as bytes. On reading, Lines settles the encoding and hands out decoded lines; Parser checks the
 * header, then sends each line to the key or value reader, which fill one result. Lines is the
 * shared cursor: hex data may pull further lines from it in the middle of a value, and errors take
 * their line number from it. On writing, the whole text is built in memory and measured before the
 * file is replaced, so a failure in formatting or size leaves the old file untouched.
 */
#include "board/reg_file.h"

#include "board/value_text.h"
#include "files/bounded_read.h"
#include "files/little_endian.h"
#include "files/text_codec.h"

#include <algorithm>
#include <cstdio>

namespace board {

namespace {

constexpr std::u32string_view kHeader5 = U"Windows Registry Editor Version 5.00";
constexpr std::u32string_view kHeader4 = U"REGEDIT4";
// Counts the characters of a hex line before its closing backslash. A continued line holds two
// blanks and 25 bytes of three characters each, 2 + 75 = 77, and the backslash makes 78.
constexpr unsigned kHexLineWidth = 77;
constexpr std::string_view kUtf16LeMark =
    "\xFF\xFE";  // the registry editor wraps hex data before column 80

// The file's lines one at a time, each decoded when it is reached, so that reading a file
// costs memory for its bytes and one line, however many lines it has. Lines end in LF (a CR
// before it is dropped); the text after the last LF is a line too, empty or not.
class Lines {
  public:
    // Settles the encoding once, from the first bytes, and keeps only a view: the caller's bytes
    // must outlive this object. Bytes without a mark are taken as UTF-8.
    Lines(std::string_view bytes, const std::string& file) {
        if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
            static_cast<uint8_t>(bytes[1]) == 0xFE) {
            utf16_ = true;
            bytes_ = bytes.substr(2);
            // An odd byte count would leave half a code unit at the end. The line feeds are
            // counted here because the error must name the last line and no line has been read
            // yet.
            if (bytes_.size() % 2 != 0) {
                unsigned last = 1;
                for (size_t i = 0; i + 1 < bytes_.size(); i += 2)
                    if (IsLineFeed16(i)) ++last;
                throw RegFileError(file, last, "UTF-16 text ends in half a character");
            }
            return;
        }
        if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
            static_cast<uint8_t>(bytes[1]) == 0xFF)
            throw RegFileError(file, 1, "big-endian UTF-16 is not read; save it as UTF-16LE");
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        bytes_ = bytes;
    }

    // Moves to the next line; false when there is none.
    bool next() {
        // A position equal to the size still counts as a line, so an empty file has one empty line
        // and "a\n" has two, "a" and an empty one. Only size + 1 means that the lines are used up.
        if (next_ > bytes_.size()) return false;
        size_t end = next_;
        // In UTF-16 the search moves by whole code units. Byte steps could find 0A 00 across two
        // neighbouring characters and split the line there.
        const size_t step = utf16_ ? 2 : 1;
        while (end + step <= bytes_.size() && !(utf16_ ? IsLineFeed16(end) : bytes_[end] == '\n'))
            end += step;
        const bool last = end + step > bytes_.size();
        if (last) end = bytes_.size();
        const std::string_view line = bytes_.substr(next_, end - next_);
        // This replaces the text of the previous line, so a view taken from text() is dead after
        // the next call.
        text_ = utf16_ ? files::CodePointsOfUtf16(files::Utf16OfLittleEndian(line))
                       : files::CodePointsOfUtf8(line);
        if (!text_.empty() && text_.back() == U'\r') text_.pop_back();
        next_ = last ? bytes_.size() + 1 : end + step;
        ++number_;
        return true;
    }
    bool more() const { return next_ <= bytes_.size(); }
    unsigned number() const { return number_; }  // from 1
    const std::u32string& text() const { return text_; }

  private:
    bool IsLineFeed16(size_t at) const { return bytes_[at] == '\n' && bytes_[at + 1] == '\0'; }

    std::string_view bytes_;
    bool utf16_ = false;
    size_t next_ = 0;
    unsigned number_ = 0;
    std::u32string text_;
};

// ---- parsing ----------------------------------------------------------------------------

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// The result is a view into the same storage, and text made only of blanks gives an empty view.
std::u32string_view Trimmed(std::u32string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives -1 for anything but a hex digit, so callers must test the sign before using the value.
int HexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Only text is folded to lower case, so prefix must be given in lower case: "DWORD:1" matches
// "dword:".
bool StartsWithNoCase(std::u32string_view text, std::u32string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char32_t c = text[i];
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        if (c != prefix[i]) return false;
    }
    return true;
}

// A tab counts as a control character here although IsBlank accepts it, so names may hold spaces
// but not tabs.
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// Reads the lines of one file; each method throws RegFileError naming the line at fault.
class Parser {
  public:
    // The name is kept by reference and the bytes as a view, so both must outlive the parser.
    // Building lines_ can already throw for an encoding it does not read.
    Parser(std::string_view bytes, const std::string& file) : lines_(bytes, file), file_(file) {}

    // The result is moved out at the end, so a parser serves for one call.
    RegFile parse() {
        lines_.next();  // there is always a first line, empty or not
        expect_header();
        while (lines_.next()) {
            std::u32string_view text = Trimmed(lines_.text());
            // A semicolon starts a comment only at the front of a line. After a value it is read
            // as data, and "dword:1 ; x" is refused.
            if (text.empty() || text.front() == U';') continue;
            if (text.front() == U'[')
                key_line(text);
            else
                value_line(text);
        }
        return std::move(result_);
    }

  private:
    // The number is that of the line read last, so an error in continued hex data names the
    // continuation line and not the line with the value's name.
    [[noreturn]] void fail(const std::string& reason) const {
        throw RegFileError(file_, lines_.number(), reason);
    }

    void expect_header() {
        std::u32string_view header = Trimmed(lines_.text());
        if (header != kHeader5 && header != kHeader4)
            fail(
                "not a registry file: the first line must be \"Windows Registry Editor Version "
                "5.00\" or \"REGEDIT4\"");
    }

    void key_line(std::u32string_view text) {
        // A lone "[" fails here too, since its last character is the bracket itself. Past this
        // test the text has at least two characters, and size - 2 below cannot wrap.
        if (text.back() != U']') fail("a key line must end in ']'");
        std::u32string_view key = text.substr(1, text.size() - 2);
        if (!key.empty() && key.front() == U'-') fail("removing a key is not supported");
        if (Trimmed(key).empty()) fail("empty key name");
        for (char32_t c : key)
            if (IsControl(c)) fail("a key name holds a control character");
        std::u16string name = files::Utf16OfCodePoints(key);
        // Two names are the same when neither sorts before the other. The same key may therefore
        // appear again, even in other letter case, and its last spelling is kept.
        if (have_key_ && (ValueNameLess{}(name, result_.key) || ValueNameLess{}(result_.key, name)))
            fail("a second key: the settings store holds the values of one key");
        result_.key = std::move(name);
        have_key_ = true;
    }

    void value_line(std::u32string_view text) {
        if (!have_key_) fail("a value before the first key");
        size_t pos = 0;
        std::u16string name;
        // The default value is stored under the empty name, which AppendValue writes back as '@'.
        if (text.front() == U'@') {
            pos = 1;
        } else if (text.front() == U'"') {
            std::u32string quoted = quoted_text(text, pos);
            for (char32_t c : quoted)
                if (IsControl(c)) fail("a value name holds a control character");
            name = files::Utf16OfCodePoints(quoted);
        } else {
            fail("expected a quoted value name or '@'");
        }
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != U'=') fail("expected '=' after the value name");
        ++pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::u32string_view data = text.substr(pos);

        // Text is stored as UTF-8 with one NUL behind it: "ab" becomes 61 62 00, and empty quotes
        // become a single 00.
        if (!data.empty() && data.front() == U'"') {
            size_t end = 0;
            std::u32string value = quoted_text(data, end);
            if (!Trimmed(data.substr(end)).empty()) fail("text after the closing quote");
            ValueBytes bytes;
            std::string utf8;
            for (char32_t c : value)
                files::AppendUtf8(utf8, c);
            bytes.assign(utf8.begin(), utf8.end());
            bytes.push_back(0);
            // A name given twice keeps its last data, but the map keeps the spelling it saw first.
            result_.values[name] = std::move(bytes);
        } else if (Trimmed(data) == U"-") {
            // A minus sign removes what an earlier line of this file set; with no such value
            // nothing happens.
            result_.values.erase(name);
        } else if (StartsWithNoCase(data, U"dword:")) {
            result_.values[name] = dword(Trimmed(data.substr(6)));
        } else if (StartsWithNoCase(data, U"hex:")) {
            result_.values[name] = hex(data.substr(4));
        } else if (StartsWithNoCase(data, U"hex(")) {
            // Typed binary data (expandable text, multi-text, 64-bit numbers...): the store
            // keeps bytes only, so the bytes are kept and the type is not.
            size_t close = data.find(U"):");
            // The type starts at index 4, so a close of 4 means no type and one above 12 means
            // more than 8 digits. For "hex(2):" close is 5 and the data starts at 7.
            if (close == std::u32string_view::npos || close == 4 || close > 12)
                fail("expected hex(TYPE): with a hexadecimal type");
            for (char32_t c : data.substr(4, close - 4))
                if (HexDigit(c) < 0) fail("expected hex(TYPE): with a hexadecimal type");
            result_.values[name] = hex(data.substr(close + 2));
        } else {
            fail("unknown value kind: expected \"text\", dword:, hex: or hex(TYPE):");
        }
    }

    // The text between the quotes that start text, with \\ and \" undone; pos ends after the
    // closing quote.
    std::u32string quoted_text(std::u32string_view text, size_t& pos) const {
        std::u32string out;
        // Starts at 1 because the callers have already seen the opening quote at 0.
        for (pos = 1; pos < text.size(); ++pos) {
            char32_t c = text[pos];
            if (c == U'"') {
                ++pos;
                return out;
            }
            if (c == U'\\') {
                // A backslash as the last character has nothing to escape, so the text counts as
                // unclosed.
                if (pos + 1 >= text.size()) break;
                char32_t escaped = text[++pos];
                if (escaped != U'\\' && escaped != U'"')
                    fail("unknown escape in quoted text: only \\\\ and \\\" are allowed");
                c = escaped;
            }
            out.push_back(c);
        }
        fail("a quoted text without its closing quote");
    }

    ValueBytes dword(std::u32string_view digits) const {
        // The limit of 8 digits keeps the shifts below within 32 bits. Shorter numbers are filled
        // with zeros from the left: "1F" is 0x0000001F.
        if (digits.empty() || digits.size() > 8) fail("dword: takes 1 to 8 hexadecimal digits");
        uint32_t value = 0;
        for (char32_t c : digits) {
            int d = HexDigit(c);
            if (d < 0) fail("dword: takes 1 to 8 hexadecimal digits");
            value = value << 4 | static_cast<uint32_t>(d);
        }
        return files::LittleEndianBytes32(value);
    }

    // Comma-separated bytes; a line ending in a backslash continues on the next line.
    ValueBytes hex(std::u32string_view text) {
        ValueBytes bytes;
        size_t pos = 0;
        // Each round reads one byte and its comma, moves to a continuation line, or ends. Data may
        // be empty and may end in a comma: "01,02," gives two bytes.
        for (;;) {
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
            if (pos >= text.size()) return bytes;
            if (text[pos] == U'\\') {
                if (!Trimmed(text.substr(pos + 1)).empty()) fail("text after the backslash");
                // Without this test next() would return false and leave the old line in place, to
                // be read again. A backslash before the file's last LF passes: the empty line
                // after it ends the data.
                if (!lines_.more()) fail("hex data continues past the end of the file");
                lines_.next();
                // The view must be taken anew, because next() has replaced the text it pointed
                // into.
                text = lines_.text();
                pos = 0;
                continue;
            }
            unsigned digits = 0;
            unsigned value = 0;
            // All digits in a row are consumed before they are counted, so "123" is refused as one
            // byte too long and not split into 12 and 3.
            for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos, ++digits)
                value = value << 4 | static_cast<unsigned>(HexDigit(text[pos]));
            if (digits == 0) fail("expected a hexadecimal byte");
            if (digits > 2) fail("a hexadecimal byte has more than two digits");
            bytes.push_back(static_cast<uint8_t>(value));
            while (pos < text.size() && IsBlank(text[pos]))
                ++pos;
            if (pos < text.size() && text[pos] == U',') {
                ++pos;
            } else if (pos < text.size() && text[pos] != U'\\') {
                fail("expected ',' between hexadecimal bytes");
            }
        }
    }

    Lines lines_;
    const std::string& file_;
    bool have_key_ = false;
    RegFile result_;
};

// ---- writing ------------------------------------------------------------------------------

void AppendQuoted(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
}

// Each char is widened to one code unit without decoding, so text must be ASCII.
void AppendAscii(std::u16string& out, std::string_view text) {
    out.append(text.begin(), text.end());
}

// column is the number of characters already on the line, the value name and '=' included, so a
// long name makes the first line hold fewer bytes.
void AppendHex(std::u16string& out, const ValueBytes& bytes, size_t column) {
    static constexpr char kDigits[] = "0123456789abcdef";
    AppendAscii(out, "hex:");
    column += 4;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(static_cast<char16_t>(kDigits[bytes[i] >> 4]));
        out.push_back(static_cast<char16_t>(kDigits[bytes[i] & 0xF]));
        column += 2;
        // Leaves before the comma, so the last byte is never followed by a comma or a
        // continuation.
        if (i + 1 == bytes.size()) break;
        out.push_back(u',');
        ++column;
        // The next byte needs three more columns for its digits and comma. At column 74 it still
        // fits, ending at 77; at 75 the line is broken first. The two blanks that start the new
        // line are skipped by the reader.
        if (column + 3 > kHexLineWidth) {
            AppendAscii(out, "\\\r\n  ");
            column = 2;
        }
    }
}

void AppendValue(std::u16string& out, const std::u16string& name, const ValueBytes& bytes) {
    size_t start = out.size();
    if (name.empty())
        out.push_back(u'@');
    else
        AppendQuoted(out, name);
    out.push_back(u'=');
    // Text is tested before the size, so four bytes such as 61 62 63 00 can be written as "abc"
    // and not as a number. Either form reads back as the same four bytes.
    if (IsTextValue(bytes)) {
        // The closing NUL is left out because the parser adds it again.
        AppendQuoted(out, std::u16string(bytes.begin(), bytes.end() - 1));
    } else if (bytes.size() == 4) {
        uint32_t value = NumberValue(bytes);
        // "dword:", eight digits and the closing NUL take 15 characters.
        char digits[16];
        std::snprintf(digits, sizeof(digits), "dword:%08x", value);
        AppendAscii(out, digits);
    } else {
        AppendHex(out, bytes, out.size() - start);
    }
    AppendAscii(out, "\r\n");
}

}  // namespace

RegFileError::RegFileError(const std::string& file, unsigned line, const std::string& reason)
    : files::FileError(
          file, reason,
          line != 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason),
      line_(line) {}

// Letters fold to upper case, which also sets the order: '_' sorts after every letter. Names that
// differ only in ASCII case are one entry of the map; letters outside ASCII stay distinct.
bool ValueNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
    auto fold = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return fold(x) < fold(y); });
}

RegFile ParseRegFile(std::string_view bytes, const std::string& file) {
    return Parser(bytes, file).parse();
}

std::string FormatRegFile(const RegFile& contents, const std::string& file) {
    const std::u16string key = contents.key.empty() ? kDefaultRegistryKey : contents.key;
    for (char16_t c : key)
        if (IsControl(c))
            throw RegFileError(file, 0, "the key name cannot be written to a registry file");
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[";
    text += key;
    text += u"]\r\n";
    // Values come in the map's order, not in that of the file they were read from, so comments and
    // the original layout are not kept.
    for (const auto& [name, bytes] : contents.values) {
        for (char16_t c : name)
            if (IsControl(c)) throw RegFileError(file, 0, "a value name holds a control character");
        AppendValue(text, name, bytes);
    }
    text += u"\r\n";
    // UTF-8 is written without a mark. If the conversion gives nothing, the text goes out as
    // UTF-16LE, and the mark in front is what makes Lines read it that way.
    if (auto utf8 = files::Utf16ToUtf8(text)) return *utf8;
    return std::string(kUtf16LeMark) + files::LittleEndianOfUtf16(text);
}

std::optional<RegFile> ReadRegFile(const std::string& path) {
    return ReadRegFile(files::FilePlace::Resolve(path));
}

std::optional<RegFile> ReadRegFile(const files::FilePlace& place) {
    std::optional<std::string> bytes = files::ReadBoundedIfPresent(place, kRegFileLimit);
    // A missing file gives nothing, while an existing empty one goes on to the parser and fails
    // for want of a header.
    if (!bytes) return std::nullopt;
    return ParseRegFile(*bytes, place.path());
}

void WriteRegFile(const std::string& path, const RegFile& contents) {
    WriteRegFile(files::FilePlace::Resolve(path), contents);
}

void WriteRegFile(const files::FilePlace& place, const RegFile& contents) {
    // Formatting comes first because it can throw and the size limit applies to the finished
    // bytes.
    const std::string bytes = FormatRegFile(contents, place.path());
    // A file that could not be read back would lose every setting at the next start.
    if (bytes.size() > kRegFileLimit)
        throw files::FileError(place.path(),
                               "the settings would take " + std::to_string(bytes.size()) +
                                   " bytes, more than the " + std::to_string(kRegFileLimit) +
                                   " a settings file may hold");
    files::ReplaceFile(place, bytes, {.regular_only = true, .one_name = true});
}

}  // namespace board
