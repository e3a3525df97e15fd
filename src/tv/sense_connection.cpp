// SenseTvConnection: with both outputs switched on, a 1-then-0 on bit 0 of register 9 makes the
// encoder sense its loads; the report bits read 0 for a connected load.
#include "hw/delays.h"
#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {
constexpr uint8_t kBothOutputs = 0x03;
constexpr uint8_t kSenseStart = 0x01;
constexpr uint8_t kSenseEnd = 0x00;
constexpr uint8_t kFirstLoadBit = 0x02;
constexpr uint8_t kSecondLoadBits = 0x0C;
}  // namespace

uint32_t SenseTvConnection(TimingContext* context) {
    const uint8_t saved = EncoderRead(context, kEncoderOutput);
    EncoderWrite(context, kEncoderOutput,
                 static_cast<uint8_t>(context->Tv.OutputControl | kBothOutputs));
    LongDelay(1);
    EncoderWriteVerify(context, kEncoderSense, kSenseStart, kSenseMask);
    LongDelay(4);
    EncoderWriteVerify(context, kEncoderSense, kSenseEnd, kSenseMask);
    LongDelay(1);
    const uint8_t report = EncoderRead(context, kEncoderSense);
    EncoderWrite(context, kEncoderOutput, saved);

    uint32_t result = 0;
    if ((report & kSecondLoadBits) == 0) result |= kSenseSecond;
    if ((report & kFirstLoadBit) == 0) result |= kSenseFirst;
    return result;
}

}  // namespace ruziru
