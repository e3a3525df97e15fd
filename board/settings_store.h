// The miniport's settings store: named values of raw bytes, keyed by the UTF-16 name the
// control request carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace board {

class SettingsStore {
  public:
    using Bytes = std::vector<uint8_t>;

    std::optional<Bytes> get(const std::u16string& name) const;
    void put(const std::u16string& name, Bytes value);
    const std::map<std::u16string, Bytes>& values() const { return values_; }

    // Convenience for the tool and tests: ASCII names, numbers and texts.
    static std::u16string name(const std::string& ascii);
    void put_number(const std::string& name, uint32_t value);
    void put_text(const std::string& name, const std::string& text);
    std::optional<uint32_t> number(const std::string& name) const;

  private:
    std::map<std::u16string, Bytes> values_;
};

}  // namespace board
