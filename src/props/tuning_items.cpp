// Placeholder tables until the tuning items exist.
#include "props/tuning_items.h"

namespace ruziru {

const TuningItem FirstTuningTable[4] = {};
const TuningItem SecondTuningTable[4] = {};

}  // namespace ruziru
