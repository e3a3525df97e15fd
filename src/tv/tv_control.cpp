// Placeholder until the TV encoder control exists.
#include "tv/tv_control.h"

namespace ruziru {

void SetTvOverrideDefaults(TimingContext*) {}
int32_t TvControl(TimingContext*, uint32_t, void*) {
    return RUZIRU_TV_REFUSED;
}

}  // namespace ruziru
