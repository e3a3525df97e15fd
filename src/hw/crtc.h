// Byte access to the CRTC registers through the colour CRTC ports, and the unlock of the
// controller's extended registers.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

uint8_t ReadCrtc(TimingContext* context, uint8_t index);
void WriteCrtc(TimingContext* context, uint8_t index, uint8_t value);
void UnlockExtendedRegisters(TimingContext* context);

}  // namespace ruziru
