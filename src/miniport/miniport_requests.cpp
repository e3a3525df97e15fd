#include "miniport/miniport_requests.h"

#include "platform/platform.h"

namespace ruziru {

static_assert(sizeof(ModeRequest) == miniport::kModeSetBytes);

namespace {
// The engine names the miniport by a device handle; the context keeps it as the 32-bit word
// the display driver passed in.
void* MiniportDevice(const TimingContext* context) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(context->MiniportHandle));
}

uint32_t NameLength(const char* name) {
    uint32_t length = 0;
    while (name[length] != 0)
        ++length;
    return length;
}
}  // namespace

void MiniportSetMode(TimingContext* context, const ModeRequest& request) {
    // The miniport takes the request as its input buffer; it gets a copy so that the
    // caller's record stays untouched whatever the miniport does with it.
    ModeRequest copy = request;
    uint32_t returned = 0;
    EngDeviceIoControl(MiniportDevice(context), miniport::kSetMode, &copy, sizeof(copy), nullptr, 0,
                       &returned);
}

uint8_t ReadBoardState(TimingContext* context) {
    uint32_t word = 0;
    uint32_t returned = 0;
    uint32_t result = EngDeviceIoControl(MiniportDevice(context), miniport::kReadState, nullptr, 0,
                                         &word, sizeof(word), &returned);
    if (result != 0) return 0;
    return static_cast<uint8_t>(word);
}

void UpdateBoardState(TimingContext* context, uint8_t keepMask, uint8_t newBits) {
    uint32_t word = (ReadBoardState(context) & keepMask) | newBits;
    word &= 0xFF;
    uint32_t returned = 0;
    EngDeviceIoControl(MiniportDevice(context), miniport::kWriteState, &word, sizeof(word), nullptr,
                       0, &returned);
}

uint32_t BuildValueRequest(const char* name, ValueRequest& request) {
    __builtin_memset(&request, 0, sizeof(request));
    if (name == nullptr) return 1;
    // The source length counts the NUL so that the UTF-16 name arrives terminated. A name
    // longer than the request holds is cut to the last unit before the request's end, which
    // the cleared record keeps zero: the miniport always sees a terminated name.
    uint32_t length = NameLength(name) + 1;
    if (length > miniport::kValueNameUnits) length = miniport::kValueNameUnits - 1;
    uint32_t converted = 0;
    // The engine only reads the source text; its prototype just does not say so.
    EngMultiByteToUnicodeN(request.Name, miniport::kValueNameBytes, &converted,
                           const_cast<char*>(name), length);
    request.Name[miniport::kValueNameUnits - 1] = 0;
    return 0;
}

uint32_t MiniportReadValue(TimingContext* context, ValueRequest& request, void* buffer,
                           uint32_t size, uint32_t* returned) {
    request.Size = size;
    return EngDeviceIoControl(MiniportDevice(context), miniport::kReadValue, &request,
                              sizeof(request), buffer, size, returned);
}

uint32_t MiniportWriteValue(TimingContext* context, ValueRequest& request, const void* data,
                            uint32_t size) {
    request.Size = size;
    // The address word is 32 bits wide; the data itself travels as the request's output buffer.
    request.DataAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    uint32_t returned = 0;
    // The miniport only reads the data buffer.
    return EngDeviceIoControl(MiniportDevice(context), miniport::kWriteValue, &request,
                              sizeof(request), const_cast<void*>(data), size, &returned);
}

}  // namespace ruziru
