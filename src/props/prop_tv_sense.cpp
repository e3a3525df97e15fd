// PropTvSense (7): the TV connection as the encoder senses it; read only.
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_control.h"

namespace ruziru {

namespace {
constexpr uint32_t kSenseBits = kSenseFirst | kSenseSecond;
}  // namespace

uint32_t PropTvSense(TimingContext* context, const void* input, void* output, uint32_t) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    switch (InputOperation(input)) {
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
