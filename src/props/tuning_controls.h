// The control operations of the three hardware tuning items: set = 1 applies the value that
// value points to, set = 0 stores the current setting through it.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// The memory timing row last applied by TuneFastRam: shared by every context, 0 when the
// library is loaded and not reset by Initialise.
extern uint32_t CurrentFastRamIndex;

// 1 = sideband addressing on (window register 0x101000 bit 10 clear).
uint32_t TuneAgpSideband(TimingContext* context, uint32_t set, uint32_t* value);
// 1 = 2x transfer mode on (window register 0x101000 bit 9 clear).
uint32_t TuneAgp2xMode(TimingContext* context, uint32_t set, uint32_t* value);
// Applies row *value of the context's memory timing rows; 0 and nothing changed when there is
// no such row.
uint32_t TuneFastRam(TimingContext* context, uint32_t set, uint32_t* value);

}  // namespace ruziru
