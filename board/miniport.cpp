#include "board/miniport.h"

#include <cstring>

#include "board/board.h"

namespace board {

namespace {
// The value request: 128 bytes of UTF-16 name, the size word at 128, the data address at 132.
constexpr uint32_t kValueRequestBytes = 136;
constexpr uint32_t kNameBytes = 128;

std::u16string request_name(const uint8_t* request) {
    std::u16string name;
    for (uint32_t i = 0; i + 1 < kNameBytes; i += 2) {
        char16_t unit = static_cast<char16_t>(request[i] | (request[i + 1] << 8));
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

uint32_t word_at(const uint8_t* bytes, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}
}  // namespace

Miniport::Miniport(Board& board) : board_(board) {
    state_ = board_.options().board_state;
    store_.put_number("HardwareInformation.MemorySize", board_.options().memory_size);
    for (const auto& [name, value] : board_.options().numbers)
        store_.put_number(name, value);
    for (const auto& [name, text] : board_.options().texts)
        store_.put_text(name, text);
}

uint32_t Miniport::control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                           uint32_t outputSize, uint32_t* returned) {
    *returned = 0;
    switch (code) {
        case kSetMode: {
            if (input == nullptr || inputSize < 32) return kStatusInvalidParameter;
            ModeSet words;
            std::memcpy(words.data(), input, 32);
            mode_sets_.push_back(words);
            return kStatusSuccess;
        }
        case kReadValue:
            return read_value(input, inputSize, output, outputSize, returned);
        case kWriteValue:
            return write_value(input, inputSize, output, outputSize);
        case kWriteState:
            if (input == nullptr || inputSize < 4) return kStatusInvalidParameter;
            state_ = static_cast<const uint8_t*>(input)[0];
            return kStatusSuccess;
        case kReadState: {
            if (output == nullptr || outputSize < 4) return kStatusBufferTooSmall;
            uint32_t word = state_;
            std::memcpy(output, &word, 4);
            *returned = 4;
            return kStatusSuccess;
        }
        default:
            return kStatusNotSupported;
    }
}

uint32_t Miniport::read_value(const void* input, uint32_t inputSize, void* output,
                              uint32_t outputSize, uint32_t* returned) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    auto value = store_.get(request_name(request));
    if (!value) return kStatusNotFound;
    uint32_t capacity = word_at(request, 128);
    if (capacity > outputSize) capacity = outputSize;
    if (output == nullptr || value->size() > capacity) return kStatusBufferTooSmall;
    std::memcpy(output, value->data(), value->size());
    *returned = static_cast<uint32_t>(value->size());
    return kStatusSuccess;
}

uint32_t Miniport::write_value(const void* input, uint32_t inputSize, void* output,
                               uint32_t outputSize) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    uint32_t size = word_at(request, 128);
    // The data travels as the request's output buffer; the address word only names it.
    if (size > outputSize || (size > 0 && output == nullptr)) return kStatusInvalidParameter;
    const auto* data = static_cast<const uint8_t*>(output);
    store_.put(request_name(request), SettingsStore::Bytes(data, data + size));
    return kStatusSuccess;
}

}  // namespace board
