// The TV settings of a mode, set when the mode is programmed.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// For the ModeTable row being programmed (only with an encoder present): a TV row turns the
// output on with the row's format code and the resolution's stored position, any other row
// turns it off; without the override in force the encoder is then loaded fully. A row outside
// the table changes nothing.
void UpdateTvForMode(TimingContext* context, uint32_t row);

}  // namespace ruziru
