// PropTvSense (7): the TV connection as the encoder senses it; read only.
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_control.h"

namespace ruziru {

namespace {
constexpr uint32_t kSenseBits = kSenseFirst | kSenseSecond;
}  // namespace

uint32_t PropTvSense(TimingContext* context, const void* input, void* output, uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    const uint16_t operation = InputOperation(input);
    // Only two of the operations that answer are offered; the others stay refused with 5.
    if ((operation == OpGet || operation == OpGetRange) &&
        !AnswerFits(outputSize, kValueAnswerBytes))
        return ResultOutOfRange;
    switch (operation) {
        case OpQuery:
            return ResultDone;
        case OpGet:
            return AnswerValue(output, SenseTvConnection(context), ResultDone);
        case OpGetRange:
            return AnswerValue(output, kSenseBits, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
