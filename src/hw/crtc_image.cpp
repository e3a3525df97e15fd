/*
 * Moves a mode's CRTC image to and from the hardware, image byte i belonging to entry i of
 * CrtcRegisterMap.
 */
#include "hw/crtc_image.h"

#include "hw/crtc.h"

namespace ruziru {

void WriteCrtcImage(TimingContext* context, const CrtcImage& image) {
    UnlockExtendedRegisters(context);
    for (unsigned i = 0; i < kCrtcImageBytes; ++i) {
        const CrtcRegister& reg = CrtcRegisterMap[i];
        uint8_t value = image[i];
        // With mask 0xE0, hardware 0xA5 and image byte 0x0C, 0xAC is written.
        if (reg.PreserveMask != 0)
            value = static_cast<uint8_t>((ReadCrtc(context, reg.Index) & reg.PreserveMask) | value);
        WriteCrtc(context, reg.Index, value);
    }
}

void ReadCrtcImage(TimingContext* context, CrtcImage& image) {
    for (unsigned i = 0; i < kCrtcImageBytes; ++i)
        image[i] = ReadCrtc(context, CrtcRegisterMap[i].Index);
}

}  // namespace ruziru
