// Busy waits timed by channel 2 of the PC's interval timer, so that their length does not
// depend on the processor.
#pragma once

#include <cstdint>

namespace ruziru {

// Units of two reloads of a counter loaded with 1360: about 1.14 ms each.
void LongDelay(uint32_t units);
// Units of 27 counts of the free-running counter: about 11.3 microseconds each.
void ShortDelay(uint32_t units);

}  // namespace ruziru
