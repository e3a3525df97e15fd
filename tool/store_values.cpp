#include "store_values.h"

#include "board/value_text.h"
#include "files/text_codec.h"

#include <fmt/format.h>

namespace tool {

std::string StoreValueText(const std::vector<uint8_t>& bytes) {
    if (board::IsTextValue(bytes))
        return fmt::format("\"{}\"", std::string(bytes.begin(), bytes.end() - 1));
    if (bytes.size() == 4)
        return fmt::format("{} ({:#x})", board::NumberValue(bytes), board::NumberValue(bytes));
    if (bytes.empty()) return "(no bytes)";
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

std::string NameUtf8(const std::u16string& name) {
    return files::Utf16ToUtf8Shown(name);
}

}  // namespace tool
