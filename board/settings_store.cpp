#include "board/settings_store.h"

namespace board {

std::optional<SettingsStore::Bytes> SettingsStore::get(const std::u16string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::put(const std::u16string& name, Bytes value) {
    values_[name] = std::move(value);
}

std::u16string SettingsStore::name(const std::string& ascii) {
    std::u16string out;
    for (unsigned char c : ascii)
        out.push_back(c);
    return out;
}

void SettingsStore::put_number(const std::string& n, uint32_t value) {
    put(name(n), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void SettingsStore::put_text(const std::string& n, const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    put(name(n), std::move(bytes));
}

std::optional<uint32_t> SettingsStore::number(const std::string& n) const {
    auto v = get(name(n));
    if (!v || v->size() != 4) return std::nullopt;
    return uint32_t{(*v)[0]} | uint32_t{(*v)[1]} << 8 | uint32_t{(*v)[2]} << 16 |
           uint32_t{(*v)[3]} << 24;
}

}  // namespace board
