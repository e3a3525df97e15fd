// The miniport's settings store: named values of raw bytes, keyed by the UTF-16 name the
// control request carries, optionally kept in a .reg file that every change rewrites.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/reg_file.h"

namespace board {

class SettingsStore {
  public:
    using Bytes = ValueBytes;
    using Values = ValueMap;

    std::optional<Bytes> get(const std::u16string& name) const;
    // Stores the value; with a backing file the file is rewritten first, and when that fails
    // the store is left as it was and RegFileError is thrown.
    void put(const std::u16string& name, Bytes value);
    const Values& values() const { return contents_.values; }

    // Convenience for the tool and tests: ASCII names (one code unit per byte), numbers, texts.
    static std::u16string name(const std::string& ascii);
    void put_number(const std::string& name, uint32_t value);
    void put_text(const std::string& name, const std::string& text);
    std::optional<uint32_t> number(const std::string& name) const;
    std::optional<Bytes> bytes(const std::string& name) const;
    // Removes a value (tests use it to make one missing); true when there was one.
    bool erase(const std::string& name);

    // Makes path the backing file: its values are read when it exists (RegFileError when it
    // cannot be read or parsed, the store then unchanged), and every later put rewrites it.
    void open(const std::string& path);
    // Sets a value in memory only; it reaches the file with the next rewrite.
    void put_unsaved(const std::u16string& name, Bytes value);
    // Rewrites the backing file now (nothing without one); throws RegFileError on failure.
    void save() const;
    const std::optional<std::string>& path() const { return path_; }
    // The key the values are written under.
    const std::u16string& key() const { return contents_.key; }

  private:
    RegFile contents_;
    std::optional<std::string> path_;
};

}  // namespace board
