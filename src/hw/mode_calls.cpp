// The mode calls of the function table. Placeholder: SetMode, DisableMode and ReapplyMode
// refuse until mode programming exists.
#include "hw/mode_calls.h"

#include "entry/context.h"
#include "modes/matching.h"

namespace ruziru {

// Matching alone: the request is rewritten as granted, nothing is programmed.
int32_t ValidateMode(TimingContext* context, uint32_t, void* buffer) {
    if (!ContextIsTagged(context) || buffer == nullptr) return RuziruFailed;
    int32_t row = -1;
    return MatchMode(context, row, *static_cast<ModeRequest*>(buffer));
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
