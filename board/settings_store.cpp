#include "board/settings_store.h"

#include <utility>

namespace board {

namespace {
SettingsStore::Bytes NumberBytes(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}
}  // namespace

std::optional<SettingsStore::Bytes> SettingsStore::get(const std::u16string& name) const {
    auto it = contents_.values.find(name);
    if (it == contents_.values.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::put(const std::u16string& name, Bytes value) {
    if (path_) {
        RegFile changed = contents_;
        changed.values[name] = value;
        WriteRegFile(*path_, changed);
        contents_ = std::move(changed);
        return;
    }
    contents_.values[name] = std::move(value);
}

void SettingsStore::put_unsaved(const std::u16string& name, Bytes value) {
    contents_.values[name] = std::move(value);
}

void SettingsStore::open(const std::string& path) {
    std::optional<RegFile> file = ReadRegFile(path);
    if (file) {
        for (auto& [name, bytes] : file->values)
            contents_.values[name] = std::move(bytes);
        contents_.key = std::move(file->key);
    }
    path_ = path;
}

void SettingsStore::save() const {
    if (path_) WriteRegFile(*path_, contents_);
}

std::u16string SettingsStore::name(const std::string& ascii) {
    std::u16string out;
    for (unsigned char c : ascii)
        out.push_back(c);
    return out;
}

void SettingsStore::put_number(const std::string& n, uint32_t value) {
    put(name(n), NumberBytes(value));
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

std::optional<SettingsStore::Bytes> SettingsStore::bytes(const std::string& n) const {
    return get(name(n));
}

bool SettingsStore::erase(const std::string& n) {
    return contents_.values.erase(name(n)) != 0;
}

}  // namespace board
