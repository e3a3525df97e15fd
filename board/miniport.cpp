#include "board/miniport.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "board/board.h"
#include "board/firmware_mode_set.h"
#include "files/little_endian.h"
#include "platform/miniport_protocol.h"

namespace board {

namespace {
using miniport::kValueAddressOffset;
using miniport::kValueRequestBytes;
using miniport::kValueSizeOffset;
constexpr char kMemorySizeName[] = "HardwareInformation.MemorySize";

// The name up to its NUL; nothing when the 128 bytes hold no NUL. The length is found first,
// so that the name is allocated once.
std::optional<std::u16string> RequestName(const uint8_t* request) {
    uint32_t units = 0;
    while (files::LittleEndian16(request + 2 * units) != 0)
        if (++units == miniport::kValueNameUnits) return std::nullopt;
    std::u16string name(units, u'\0');
    for (uint32_t i = 0; i < units; ++i)
        name[i] = files::LittleEndian16(request + 2 * i);
    return name;
}

uint32_t WordAt(const uint8_t* bytes, uint32_t offset) {
    return files::LittleEndian32(bytes + offset);
}

}  // namespace

Miniport::Miniport(Board& board) : board_(board) {
    const BoardOptions& options = board_.options();
    state_ = options.board_state;
    if (options.registry_path) store_.open(*options.registry_path, options.registry_only_read);
    // The memory size is the hardware's own fact, reported afresh at every start whatever an
    // old file says; an explicit number of the same name is applied after it and wins, so that
    // a test can make the miniport report any size (0, 1, 0xFFFFFFFF).
    const std::u16string memoryName = SettingsStore::name(kMemorySizeName);
    const std::optional<SettingsStore::Bytes> held = store_.get(memoryName);
    store_.put_unsaved(memoryName, files::LittleEndianBytes32(options.memory_size));
    for (const auto& [name, value] : options.numbers)
        store_.put_unsaved(SettingsStore::name(name), files::LittleEndianBytes32(value));
    if (held && held->size() == 4 && store_.get(memoryName) != held)
        replaced_memory_size_ = files::LittleEndian32(held->data());
    for (const auto& [name, text] : options.texts) {
        SettingsStore::Bytes bytes(text.begin(), text.end());
        bytes.push_back(0);
        store_.put_unsaved(SettingsStore::name(name), std::move(bytes));
    }
    if (!options.numbers.empty() || !options.texts.empty()) store_.save();
}

namespace {
// Appends, dropping the oldest half once the log is full (amortised: one move per entry).
template <typename Entry>
void AppendBounded(std::vector<Entry>& log, Entry entry) {
    if (log.size() >= Miniport::kLogLimit)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(Miniport::kLogLimit / 2));
    log.push_back(std::move(entry));
}
}  // namespace

size_t Miniport::count(uint32_t code) const {
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                             [code](const Request& r) { return r.code == code; }));
}

uint32_t Miniport::control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                           uint32_t outputSize, uint32_t* returned) {
    *returned = 0;
    Request logged{code, {}, 0, kStatusSuccess};
    // A value request's name is read once, for the request and then for the log.
    std::optional<std::u16string> name;
    if ((code == kReadValue || code == kWriteValue) && input != nullptr &&
        inputSize >= kValueRequestBytes) {
        const auto* request = static_cast<const uint8_t*>(input);
        name = RequestName(request);
        logged.size = WordAt(request, kValueSizeOffset);
    }
    // The library calls in without exception support: nothing may escape from here.
    try {
        logged.status = dispatch(code, name, input, inputSize, output, outputSize, returned);
    } catch (...) {
        *returned = 0;
        logged.status = kStatusIoDevice;
    }
    if (name) logged.name = std::move(*name);
    const uint32_t status = logged.status;
    AppendBounded(requests_, std::move(logged));
    return status;
}

uint32_t Miniport::dispatch(uint32_t code, const std::optional<std::u16string>& name,
                            const void* input, uint32_t inputSize, void* output,
                            uint32_t outputSize, uint32_t* returned) {
    switch (code) {
        case kSetMode: {
            if (input == nullptr || inputSize < miniport::kModeSetBytes)
                return kStatusInvalidParameter;
            ModeSet words;
            std::memcpy(words.data(), input, miniport::kModeSetBytes);
            AppendBounded(mode_sets_, words);
            if (board_.options().record_mode_sets) return kStatusSuccess;
            return firmware_mode_set(board_, words) ? kStatusSuccess : kStatusInvalidParameter;
        }
        case kReadValue:
            return read_value(name, input, inputSize, output, outputSize, returned);
        case kWriteValue:
            return write_value(name, input, inputSize, output, outputSize);
        case kWriteState:
            if (input == nullptr || inputSize < miniport::kStateWordBytes)
                return kStatusInvalidParameter;
            state_ = static_cast<const uint8_t*>(input)[0];
            return kStatusSuccess;
        case kReadState: {
            if (output == nullptr || outputSize < miniport::kStateWordBytes)
                return kStatusBufferTooSmall;
            uint32_t word = state_;
            std::memcpy(output, &word, miniport::kStateWordBytes);
            *returned = miniport::kStateWordBytes;
            return kStatusSuccess;
        }
        default:
            return kStatusNotSupported;
    }
}

uint32_t Miniport::read_value(const std::optional<std::u16string>& name, const void* input,
                              uint32_t inputSize, void* output, uint32_t outputSize,
                              uint32_t* returned) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    if (!name) return kStatusInvalidParameter;
    if (board_.options().store_fault == StoreFault::Reads) return kStatusIoDevice;
    auto value = store_.get(*name);
    if (!value) return kStatusNotFound;
    uint32_t capacity = std::min(WordAt(request, kValueSizeOffset), outputSize);
    // A value longer than the caller's buffer is refused whole rather than cut.
    if (value->size() > capacity || (output == nullptr && !value->empty()))
        return kStatusBufferTooSmall;
    if (!value->empty()) std::memcpy(output, value->data(), value->size());
    *returned = static_cast<uint32_t>(value->size());
    return kStatusSuccess;
}

uint32_t Miniport::write_value(const std::optional<std::u16string>& name, const void* input,
                               uint32_t inputSize, void* output, uint32_t outputSize) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    if (!name) return kStatusInvalidParameter;
    uint32_t size = WordAt(request, kValueSizeOffset);
    // The data travels as the request's output buffer; the address word must name it.
    if (size > outputSize || (size > 0 && output == nullptr)) return kStatusInvalidParameter;
    if (size > 0 && WordAt(request, kValueAddressOffset) !=
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(output)))
        return kStatusInvalidParameter;
    if (board_.options().store_fault == StoreFault::Writes) return kStatusIoDevice;
    const auto* data = static_cast<const uint8_t*>(output);
    try {
        store_.put(*name, SettingsStore::Bytes(data, data + size));
    } catch (const files::FileError& e) {
        // The file could not be rewritten: nothing was stored, unless the new file was in place
        // before the failure, and then the value is stored in both.
        if (!e.replaced()) return kStatusIoDevice;
    }
    return kStatusSuccess;
}

}  // namespace board
