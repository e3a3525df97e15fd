// Placeholder: the mode calls refuse until matching and programming exist.
#include "hw/mode_calls.h"

namespace ruziru {

int32_t ValidateMode(TimingContext*, uint32_t, void*) {
    return RuziruFailed;
}
int32_t SetMode(TimingContext*, uint32_t, void*) {
    return RuziruFailed;
}
int32_t DisableMode(TimingContext*, uint32_t, void*) {
    return RuziruFailed;
}
int32_t ReapplyMode(TimingContext*, uint32_t, void*) {
    return RuziruFailed;
}

}  // namespace ruziru
