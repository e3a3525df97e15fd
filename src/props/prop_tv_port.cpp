// PropTvPort (6): the TV output port 0 to 3, presented through a numbering of its own over the
// two port bits of Tv.OutputControl (encoder register 8).
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestPort = 3;
constexpr uint8_t kPortBits = 0x03;
constexpr uint32_t kDefaultPort = 3;  // both numberings agree on it

// clang-format off
constexpr uint8_t PortBitsOfValue[4] = {
    /* 0 */ 1,
    /* 1 */ 2,
    /* 2 */ 0,
    /* 3 */ 3,
};
// clang-format on

uint32_t ValueOfPortBits(uint32_t bits) {
    for (uint32_t value = 0; value <= kHighestPort; ++value)
        if (PortBitsOfValue[value] == (bits & kPortBits)) return value;
    return kDefaultPort;  // not reached: the table holds every pair of bits
}

uint32_t SetPort(TimingContext* context, uint32_t value, bool test) {
    if (value > kHighestPort) return ResultOutOfRange;
    if (test) return ResultDone;
    context->Tv.OutputControl =
        static_cast<uint8_t>((context->Tv.OutputControl & ~kPortBits) | PortBitsOfValue[value]);
    TvDirectWrite(context, kEncoderOutput, context->Tv.OutputControl);
    return ResultDone;
}

}  // namespace

// "TvOutputPort" holds the port bits themselves, since Initialise loads the stored number
// straight into Tv.OutputControl: a stored port comes back as the same OpGet value.
uint32_t PropTvPort(TimingContext* context, const void* input, void* output, uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return TvTimingsAllowed(context) ? ResultDone : ResultNotApplicable;
        case OpSet:
            return SetPort(context, InputValue(input), false);
        case OpTestSet:
            return SetPort(context, InputValue(input), true);
        case OpGet:
            return AnswerValue(output, ValueOfPortBits(context->Tv.OutputControl), ResultDone);
        case OpGetRange:
            return AnswerValue(output, kHighestPort, ResultNotApplicable);
        case OpStoreDefault:
            WriteNumber(context, kValueTvOutputPort,
                        PortBitsOfValue[InputValue(input) & kPortBits]);
            return ResultDone;
        case OpGetStoredDefault:
            return AnswerValue(
                output, ValueOfPortBits(ReadNumber(context, kValueTvOutputPort, kDefaultPort)),
                ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kDefaultPort, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
