/*
 * Answers device-control requests from memory, with no driver behind them. EngDeviceIoControl
 * checks the handle and passes the request to Dispatch, which picks an action by code: look up or
 * store a named value, keep a state byte, or copy a mode-set record into a ring. Those actions
 * share the file's globals, so what one request writes a later one reads back. MiniportStart
 * resets the values, the state and the mode-set count, so it has to come before any value is put
 * in.
 */
#include "miniport_standin.h"

#include "platform/miniport_protocol.h"
#include "platform/platform.h"
#include "platform/standin/engine_text.h"

namespace ruziru_qemu {

namespace {

using miniport::kReadState;
using miniport::kReadValue;
using miniport::kSetMode;
using miniport::kWriteState;
using miniport::kWriteValue;

using miniport::kStatusBufferTooSmall;
using miniport::kStatusInvalidHandle;
using miniport::kStatusInvalidParameter;
using miniport::kStatusNoMemory;
using miniport::kStatusNotFound;
using miniport::kStatusNotSupported;
using miniport::kStatusSuccess;

using miniport::kModeSetBytes;
using miniport::kStateWordBytes;
using miniport::kValueAddressOffset;
using miniport::kValueRequestBytes;
using miniport::kValueSizeOffset;
constexpr uint32_t kNameUnits = miniport::kValueNameUnits;

constexpr uint32_t kValues = 64;
constexpr uint32_t kValueBytes = 128;
constexpr uint32_t kModeSetsKept = 32;

// Name units count only up to the first NUL and data bytes only up to size, which Store keeps
// within kValueBytes; whatever lies past either may be left over.
struct Value {
    bool used;
    uint16_t name[kNameUnits];
    uint32_t size;
    uint8_t data[kValueBytes];
};

Value g_values[kValues];
uint8_t g_state = 0;
uint32_t g_modeSets = 0;
uint32_t g_modeSetLog[kModeSetsKept][kModeSetBytes / 4];

// Copied rather than read through a cast pointer, so the request may lie at any alignment.
uint32_t WordAt(const uint8_t* bytes, uint32_t offset) {
    uint32_t word;
    __builtin_memcpy(&word, bytes + offset, 4);
    return word;
}

uint16_t Lower(uint16_t unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<uint16_t>(unit + ('a' - 'A')) : unit;
}

// Names compare as the registry compares them: ASCII letters in either case.
bool SameName(const uint16_t* a, const uint16_t* b) {
    for (uint32_t i = 0; i < kNameUnits; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        // The units matched just above, so a NUL here ends both names, and whatever follows it is
        // not compared.
        if (a[i] == 0) return true;
    }
    return true;
}

// The request's name, when its 128 bytes hold a NUL.
bool ReadName(const uint8_t* request, uint16_t (&name)[kNameUnits]) {
    for (uint32_t i = 0; i < kNameUnits; ++i) {
        // Units are put together low byte first: 0x48 then 0x00 gives 0x0048.
        name[i] = static_cast<uint16_t>(request[2 * i] | request[2 * i + 1] << 8);
        if (name[i] == 0) return true;
    }
    return false;
}

Value* Find(const uint16_t* name) {
    for (Value& value : g_values)
        if (value.used && SameName(value.name, name)) return &value;
    return nullptr;
}

// Overwrites the value of that name if there is one, otherwise takes the first free slot. Both
// refusals come before any write, so a failed store leaves an earlier value of the name intact.
uint32_t Store(const uint16_t* name, const void* data, uint32_t size) {
    if (size > kValueBytes) return kStatusNoMemory;
    Value* value = Find(name);
    // Does nothing when Find has a match, which keeps a name from taking a second slot.
    for (uint32_t i = 0; value == nullptr && i < kValues; ++i)
        if (!g_values[i].used) value = &g_values[i];
    if (value == nullptr) return kStatusNoMemory;
    value->used = true;
    __builtin_memcpy(value->name, name, sizeof(value->name));
    value->size = size;
    if (size > 0) __builtin_memcpy(value->data, data, size);
    return kStatusSuccess;
}

uint32_t ReadValue(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                   uint32_t* returned) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    uint16_t name[kNameUnits];
    if (!ReadName(request, name)) return kStatusInvalidParameter;
    const Value* value = Find(name);
    if (value == nullptr) return kStatusNotFound;
    // The limit is the smaller of the request's own size word and the real buffer: a size word of
    // 16 with a 4-byte buffer gives 4, and an 8-byte value is then refused.
    uint32_t capacity = WordAt(request, kValueSizeOffset);
    if (capacity > outputSize) capacity = outputSize;
    // A value longer than the caller's buffer is refused whole rather than cut.
    if (value->size > capacity || (output == nullptr && value->size > 0))
        return kStatusBufferTooSmall;
    if (value->size > 0) __builtin_memcpy(output, value->data, value->size);
    *returned = value->size;
    return kStatusSuccess;
}

uint32_t WriteValue(const void* input, uint32_t inputSize, void* output, uint32_t outputSize) {
    if (input == nullptr || inputSize < kValueRequestBytes) return kStatusInvalidParameter;
    const auto* request = static_cast<const uint8_t*>(input);
    uint16_t name[kNameUnits];
    if (!ReadName(request, name)) return kStatusInvalidParameter;
    const uint32_t size = WordAt(request, kValueSizeOffset);
    // The data travels as the request's output buffer; the address word must name it.
    if (size > outputSize || (size > 0 && output == nullptr)) return kStatusInvalidParameter;
    if (size > 0 && WordAt(request, kValueAddressOffset) !=
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(output)))
        return kStatusInvalidParameter;
    return Store(name, output, size);
}

uint32_t RecordModeSet(const void* input, uint32_t inputSize) {
    if (input == nullptr || inputSize < kModeSetBytes) return kStatusInvalidParameter;
    // The count picks the row before it is raised, so the 33rd request (count 32, row 0) replaces
    // the oldest record.
    __builtin_memcpy(g_modeSetLog[g_modeSets % kModeSetsKept], input, kModeSetBytes);
    ++g_modeSets;
    return kStatusSuccess;
}

// Writes the returned count only on a successful read; for every other outcome the caller's
// initial 0 stands.
uint32_t Dispatch(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                  uint32_t* returned) {
    switch (code) {
        case kSetMode:
            return RecordModeSet(input, inputSize);
        case kReadValue:
            return ReadValue(input, inputSize, output, outputSize, returned);
        case kWriteValue:
            return WriteValue(input, inputSize, output, outputSize);
        case kWriteState:
            if (input == nullptr || inputSize < kStateWordBytes) return kStatusInvalidParameter;
            // Only the word's first byte is kept: 0x12345678 written is read back as 0x78, the
            // upper bytes zero.
            g_state = static_cast<const uint8_t*>(input)[0];
            return kStatusSuccess;
        case kReadState: {
            if (output == nullptr || outputSize < kStateWordBytes) return kStatusBufferTooSmall;
            uint32_t word = g_state;
            __builtin_memcpy(output, &word, kStateWordBytes);
            *returned = kStateWordBytes;
            return kStatusSuccess;
        }
        default:
            return kStatusNotSupported;
    }
}

}  // namespace

bool MiniportPutNumber(const char* text, uint32_t value) {
    // Zeroed first, and the loop stops one unit short, so the name always ends in a NUL; longer
    // text is cut to fit.
    uint16_t name[kNameUnits] = {};
    for (uint32_t i = 0; i + 1 < kNameUnits && text[i] != 0; ++i)
        name[i] = static_cast<uint8_t>(text[i]);
    return Store(name, &value, sizeof(value)) == kStatusSuccess;
}

// The clear drops values put in earlier. The mode-set records stay, but with the count at 0 new
// ones overwrite them from the first row.
void MiniportStart(uint32_t memorySize) {
    __builtin_memset(g_values, 0, sizeof(g_values));
    g_state = 0;
    g_modeSets = 0;
    MiniportPutNumber("HardwareInformation.MemorySize", memorySize);
}

// Counts the accepted requests since the last start, including those whose records the ring has
// since overwritten.
uint32_t MiniportModeSets() {
    return g_modeSets;
}

}  // namespace ruziru_qemu

extern "C" {

uint32_t PLATFORM_ENGINE_CALL EngDeviceIoControl(void* device, uint32_t code, void* input,
                                                 uint32_t inputSize, void* output,
                                                 uint32_t outputSize, uint32_t* bytesReturned) {
    // Set before the handle check, so a refused handle also reports 0 bytes.
    uint32_t returned = 0;
    uint32_t status = ruziru_qemu::kStatusInvalidHandle;
    if (reinterpret_cast<uintptr_t>(device) == ruziru_qemu::kMiniportHandle)
        status = ruziru_qemu::Dispatch(code, input, inputSize, output, outputSize, &returned);
    if (bytesReturned != nullptr) *bytesReturned = returned;
    return status;
}

void PLATFORM_ENGINE_CALL EngMultiByteToUnicodeN(uint16_t* output, uint32_t maxBytes,
                                                 uint32_t* bytesOut, char* input,
                                                 uint32_t inputBytes) {
    platform_standin::MultiByteToUnicode(output, maxBytes, bytesOut, input, inputBytes);
}
}
