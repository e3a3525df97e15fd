// ApplyTvSettings: the whole TvSettings block into the encoder, or only the output switched
// off when the block has the TV output disabled.
#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {
constexpr uint8_t kOutputOffSet = 0x01;
constexpr uint8_t kOutputOffClear = 0x02;
constexpr uint32_t kPulseCount = 15;
constexpr uint8_t kPulseHigh = 0x0F;
constexpr uint8_t kPulseLow = 0x00;

void SwitchOutputOff(TimingContext* context) {
    uint8_t output = EncoderRead(context, kEncoderOutput);
    output = static_cast<uint8_t>((output & ~kOutputOffClear) | kOutputOffSet);
    EncoderWriteVerify(context, kEncoderOutput, output, kOutputMask);
}

// The whole byte goes out each time; the mask only limits what the read-back must match.
void WriteSettingRegisters(TimingContext* context, const TvSettings& settings) {
    EncoderWriteVerify(context, kEncoderOutput, settings.OutputControl, kOutputMask);
    EncoderWriteVerify(context, kEncoderFormat, settings.FormatCode, kFormatMask);
    EncoderWriteVerify(context, kEncoderFlicker, settings.Flicker, kFlickerMask);
    EncoderWriteVerify(context, kEncoderRegister2, settings.Register2, kRegister2Mask);
    EncoderWriteVerify(context, kEncoderBrightness, settings.Brightness, kBrightnessMask);
}

void PulseRegister3(TimingContext* context) {
    for (uint32_t i = 0; i < kPulseCount; ++i) {
        EncoderWrite(context, kEncoderPulse, kPulseHigh);
        EncoderWrite(context, kEncoderPulse, kPulseLow);
    }
}
}  // namespace

void ApplyTvSettings(TimingContext* context, const TvSettings& settings, uint32_t keepPosition) {
    if (settings.Enabled == 0) {
        SwitchOutputOff(context);
        return;
    }
    WriteSettingRegisters(context, settings);
    StepTvPosition(context, settings, keepPosition);
    if (keepPosition == kFullLoad) PulseRegister3(context);
}

}  // namespace ruziru
