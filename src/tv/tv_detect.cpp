/*
 * Finds the TV encoder by its identification registers and fills the part of Tv that does not
 * depend on the mode. Detection has to run first, since its flag gates the load; UpdateTvForMode
 * supplies the enable, format and position fields.
 */
#include "tv/tv_detect.h"

#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {
constexpr uint8_t kExpectedIdentity = 0x00;
constexpr uint8_t kRevisionBits = 0x0F;
constexpr uint8_t kExpectedRevision = 0x07;

constexpr uint32_t kDefaultFlicker = 1;
constexpr uint32_t kDefaultBrightness = 69;
constexpr uint32_t kDefaultOutputPort = 3;
constexpr uint32_t kDefaultContrast = 1;

uint8_t LowByte(uint32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}
}  // namespace

void DetectTvEncoder(TimingContext* context) {
    if (EncoderRead(context, kEncoderIdentity) != kExpectedIdentity) return;
    // The high four bits are ignored, so 0x07 and 0x17 both match.
    if ((EncoderRead(context, kEncoderRevision) & kRevisionBits) == kExpectedRevision)
        context->DisplayFlags |= RUZIRU_DISPLAY_TV_ENCODER;
}

void LoadStoredTvSettings(TimingContext* context) {
    if ((context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) == 0) return;
    TvSettings& tv = context->Tv;
    tv.Register2 = 0;
    tv.Flicker = LowByte(ReadNumber(context, kValueTvFlickerFilter, kDefaultFlicker));
    tv.Brightness = LowByte(ReadNumber(context, kValueTvBrightness, kDefaultBrightness));
    tv.OutputControl = LowByte(ReadNumber(context, kValueTvOutputPort, kDefaultOutputPort));
    // Has to follow the assignment of OutputControl, which would overwrite the contrast bit.
    if (ReadNumber(context, kValueTvContrast, kDefaultContrast) != 0)
        tv.OutputControl |= kContrastBit;
}

}  // namespace ruziru
