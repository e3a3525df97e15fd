#include "store_values.h"

#include <fmt/format.h>

#include <algorithm>

namespace tool {

namespace {

bool IsText(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || bytes.back() != 0) return false;
    return std::all_of(bytes.begin(), bytes.end() - 1,
                       [](uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

uint32_t Number(const std::vector<uint8_t>& bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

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

}  // namespace

nlohmann::json StoreValueJson(const std::vector<uint8_t>& bytes) {
    if (IsText(bytes)) return std::string(bytes.begin(), bytes.end() - 1);
    if (bytes.size() == 4) return Number(bytes);
    return bytes;
}

std::string StoreValueText(const std::vector<uint8_t>& bytes) {
    if (IsText(bytes)) return fmt::format("\"{}\"", std::string(bytes.begin(), bytes.end() - 1));
    if (bytes.size() == 4) return fmt::format("{} ({:#x})", Number(bytes), Number(bytes));
    if (bytes.empty()) return "(no bytes)";
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

std::string NameUtf8(const std::u16string& name) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace tool
