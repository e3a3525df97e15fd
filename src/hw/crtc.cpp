/*
 * Reaches CRTC registers by writing the index port and then the data port, so nothing else may
 * change the index between the two accesses.
 */
#include "hw/crtc.h"

#include "hw/crtc_indices.h"
#include "hw/ports.h"
#include "platform/platform.h"

namespace ruziru {

namespace {
constexpr uint8_t kProtectBit = 0x80;
constexpr uint8_t kSequencerLock = 6;
constexpr uint8_t kUnlockValue = 0x57;
}  // namespace

uint8_t ReadCrtc(TimingContext* /*context*/, uint8_t index) {
    PortWrite8(ports::kCrtcIndex, index);
    return PortRead8(ports::kCrtcData);
}

void WriteCrtc(TimingContext* /*context*/, uint8_t index, uint8_t value) {
    PortWrite8(ports::kCrtcIndex, index);
    PortWrite8(ports::kCrtcData, value);
}

// Opens CRTC 0x00-0x07 and the extension registers; nothing is locked again afterwards.
void UnlockExtendedRegisters(TimingContext* context) {
    uint8_t protect = ReadCrtc(context, crtc::kVSyncEnd);
    // Clears bit 7 alone, so 0x8E becomes 0x0E and the sync end bits survive. Until then, writes
    // to 0x00-0x07 are blocked.
    WriteCrtc(context, crtc::kVSyncEnd, static_cast<uint8_t>(protect & ~kProtectBit));
    PortWrite8(ports::kSequencerIndex, kSequencerLock);
    PortWrite8(ports::kSequencerData, kUnlockValue);
}

}  // namespace ruziru
