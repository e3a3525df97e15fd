// Placeholder until the miniport requests exist: no value is ever found or stored.
#include "miniport/settings.h"

namespace ruziru {

uint32_t ReadValue(TimingContext*, const char*, void*, uint32_t) {
    return 0;
}
uint32_t WriteValue(TimingContext*, const char*, const void*, uint32_t) {
    return 1;
}
uint32_t ReadNumber(TimingContext*, const char*, uint32_t fallback) {
    return fallback;
}
uint32_t WriteNumber(TimingContext*, const char*, uint32_t) {
    return 1;
}
char* BuildModeValueName(const char* base, uint32_t, uint32_t, uint32_t, uint32_t, char* out) {
    unsigned i = 0;
    for (; base[i] != 0 && i + 1 < kValueNameBytes; ++i)
        out[i] = base[i];
    out[i] = 0;
    return out;
}
uint32_t ReadModeText(TimingContext*, const char*, char* text, uint32_t, uint32_t, uint32_t,
                      uint32_t) {
    text[0] = 0;
    return 1;
}
uint32_t WriteModeText(TimingContext*, const char*, const char*, uint32_t, uint32_t, uint32_t,
                       uint32_t) {
    return 1;
}
uint32_t RecordModeUsed(TimingContext*, uint32_t, uint32_t, uint32_t) {
    return 1;
}
uint32_t ReadMemorySize(TimingContext*) {
    return 0x800000;
}

}  // namespace ruziru
