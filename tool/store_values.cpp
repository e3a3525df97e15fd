#include "store_values.h"

#include "board/value_text.h"

#include <fmt/format.h>

namespace tool {

nlohmann::ordered_json StoreValueJson(const std::vector<uint8_t>& bytes) {
    if (board::IsTextValue(bytes)) return std::string(bytes.begin(), bytes.end() - 1);
    if (bytes.size() == 4) return board::NumberValue(bytes);
    return bytes;
}

std::string StoreValueText(const std::vector<uint8_t>& bytes) {
    if (board::IsTextValue(bytes))
        return fmt::format("\"{}\"", std::string(bytes.begin(), bytes.end() - 1));
    if (bytes.size() == 4)
        return fmt::format("{} ({:#x})", board::NumberValue(bytes), board::NumberValue(bytes));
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
            board::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            board::AppendUtf8(out, kReplacement);
        } else {
            board::AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace tool
