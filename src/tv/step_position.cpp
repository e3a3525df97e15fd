// StepTvPosition: the encoder moves the picture one step per pulse of its active-low step
// lines in register 5, so a position is reached by counting pulses from a known place.
#include "base/distance.h"
#include "hw/delays.h"
#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {
constexpr uint8_t kStepIdle = 0x0F;
constexpr uint8_t kStepXDown = 0xF7;  // bit 3 low
constexpr uint8_t kStepXUp = 0xFB;    // bit 2 low
constexpr uint8_t kYDownLine = 0x01;  // bit 0
constexpr uint8_t kYUpLine = 0x02;    // bit 1
constexpr uint8_t kXLines = 0x0C;
constexpr uint8_t kYLines = 0x03;

// Writing another format code and then the old one back makes the encoder centre the picture.
void Recentre(TimingContext* context) {
    uint8_t format = EncoderRead(context, kEncoderFormat);
    EncoderWrite(context, kEncoderFormat, format != 0 ? 0 : 1);
    LongDelay(1);
    EncoderWrite(context, kEncoderFormat, format);
    context->TvAppliedX = 0;
    context->TvAppliedY = 0;
}

void Pulse(TimingContext* context, uint8_t code) {
    EncoderWrite(context, kEncoderPosition, kStepIdle);
    LongDelay(1);
    EncoderWrite(context, kEncoderPosition, code);
    LongDelay(2);
    EncoderWrite(context, kEncoderPosition, kStepIdle);
}

}  // namespace

void StepTvPosition(TimingContext* context, const TvSettings& settings, uint32_t keepPosition) {
    const int32_t targetX = settings.PositionX;
    const int32_t targetY = settings.PositionY;
    if (keepPosition == kFullLoad || (targetX == 0 && targetY == 0)) Recentre(context);

    uint8_t code = targetX < context->TvAppliedX ? kStepXDown : kStepXUp;
    const uint32_t dx = Distance(context->TvAppliedX, targetX);
    code &= static_cast<uint8_t>(context->TvAppliedY > targetY ? ~kYDownLine : ~kYUpLine);
    const uint32_t dy = Distance(context->TvAppliedY, targetY);

    const uint32_t steps = dx > dy ? dx : dy;
    for (uint32_t i = 0; i < steps; ++i) {
        if (i >= dx) code |= kXLines;  // the horizontal distance is covered
        if (i >= dy) code |= kYLines;
        Pulse(context, code);
    }
    context->TvAppliedX = targetX;
    context->TvAppliedY = targetY;
}

}  // namespace ruziru
