// Placeholder until the settings store exists.
#include "miniport/number_text.h"

namespace ruziru {

int32_t ParseNumber(const char*, uint32_t) {
    return 0;
}
char* FormatNumber(char* out, uint32_t, int32_t) {
    out[0] = 0;
    return out;
}

}  // namespace ruziru
