// Each thunk is stdcall, as the import expects, and realigns the stack to 16 bytes before it
// calls the stand-in, as the tool's loader does for the same DLL: the library calls its imports
// with ESP at 8 mod 16, and the stand-ins are compiled for the i386 ABI's 16-byte alignment.
#include "engine_thunks.h"

#include "platform/platform.h"

namespace {

#define RUZIRU_THUNK __attribute__((stdcall, force_align_arg_pointer))

uint32_t RUZIRU_THUNK DeviceIoControlThunk(void* device, uint32_t code, void* input,
                                           uint32_t input_size, void* output, uint32_t output_size,
                                           uint32_t* returned) {
    return EngDeviceIoControl(device, code, input, input_size, output, output_size, returned);
}

void RUZIRU_THUNK MultiByteToUnicodeThunk(uint16_t* output, uint32_t max_bytes, uint32_t* bytes_out,
                                          char* input, uint32_t input_bytes) {
    EngMultiByteToUnicodeN(output, max_bytes, bytes_out, input, input_bytes);
}

#undef RUZIRU_THUNK

uint32_t Address(const void* function) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

}  // namespace

namespace ruziru_qemu {

void EngineServices(uint32_t (&addresses)[pe::kEngineServiceCount]) {
    addresses[pe::kDeviceIoControl] = Address(reinterpret_cast<const void*>(&DeviceIoControlThunk));
    addresses[pe::kMultiByteToUnicodeN] =
        Address(reinterpret_cast<const void*>(&MultiByteToUnicodeThunk));
}

}  // namespace ruziru_qemu
