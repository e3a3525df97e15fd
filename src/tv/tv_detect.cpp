// Placeholder until the two-wire bus exists: the encoder counts as absent.
#include "tv/tv_detect.h"

namespace ruziru {

void DetectTvEncoder(TimingContext*) {}
void LoadStoredTvSettings(TimingContext*) {}

}  // namespace ruziru
