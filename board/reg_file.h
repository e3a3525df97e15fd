// The settings store as a Windows registry file (.reg): reading the forms the registry editor
// writes, writing the one form the store needs, and replacing the file so that a crash never
// leaves it half-written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_place.h"
#include "files/safe_file.h"

namespace board {

// A file that cannot be parsed or written as a registry file. what() is
// "<file>:<line>: <reason>", or "<file>: <reason>" when no line is to blame.
class RegFileError : public files::FileError {
  public:
    RegFileError(const std::string& file, unsigned line, const std::string& reason);
    const std::string& file() const { return path(); }
    unsigned line() const { return line_; }  // 1-based; 0 when no line is to blame

  private:
    unsigned line_;
};

// No settings file comes near this; anything larger is refused before it is read.
inline constexpr size_t kRegFileLimit = size_t{16} << 20;

// Value names compare as the registry compares them: ASCII letters without regard to case.
struct ValueNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

using ValueBytes = std::vector<uint8_t>;
using ValueMap = std::map<std::u16string, ValueBytes, ValueNameLess>;

struct RegFile {
    std::u16string key;  // the key the values are under, as the file names it; empty if none
    ValueMap values;
};

// The key a file gets when the store did not come from one.
inline constexpr char16_t kDefaultRegistryKey[] =
    u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ruziru\\Device0";

// Parses a .reg file's bytes: "Windows Registry Editor Version 5.00" or "REGEDIT4"; UTF-8 (or
// ASCII) or UTF-16LE with a byte-order mark; CRLF or LF. file names it in errors.
RegFile ParseRegFile(std::string_view bytes, const std::string& file);

// The file's bytes: strings for printable text ending in one NUL, dword: for exactly 4 bytes,
// hex: otherwise. Throws RegFileError when a name cannot be written (a control character).
std::string FormatRegFile(const RegFile& contents, const std::string& file);

// The parsed file, or nothing when it does not exist. Anything but a regular file of at most
// kRegFileLimit bytes is refused with files::FileError.
std::optional<RegFile> ReadRegFile(const std::string& path);
std::optional<RegFile> ReadRegFile(const files::FilePlace& place);

// Replaces the file atomically (files::ReplaceFile): a regular file of one name only, and at
// most kRegFileLimit bytes, so that it can be read back. Throws files::FileError; unless its
// replaced() says otherwise, the old file is left as it was.
void WriteRegFile(const std::string& path, const RegFile& contents);
void WriteRegFile(const files::FilePlace& place, const RegFile& contents);

}  // namespace board
