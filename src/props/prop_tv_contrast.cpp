// PropTvContrast (11): the contrast switch 0 or 1, bit 7 of Tv.OutputControl (encoder
// register 8).
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestContrast = 1;
constexpr uint32_t kDefaultContrast = 1;

// The range check also protects the neighbouring bits: a value above 1, once shifted, would no
// longer land on the contrast bit alone.
uint32_t SetContrast(TimingContext* context, uint32_t value, bool test) {
    if (value > kHighestContrast) return ResultOutOfRange;
    if (test) return ResultDone;
    // Only bit 7 is replaced, because the same byte carries the port bits that PropTvPort sets.
    // From 0x83, contrast 0 gives 0x03, and contrast 1 then gives 0x83 again.
    context->Tv.OutputControl = static_cast<uint8_t>(
        (context->Tv.OutputControl & ~uint32_t{kContrastBit}) | (value << kContrastShift));
    TvDirectWrite(context, kEncoderOutput, context->Tv.OutputControl);
    return ResultDone;
}

}  // namespace

uint32_t PropTvContrast(TimingContext* context, const void* input, void* output,
                        uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return TvTimingsAllowed(context) ? ResultDone : ResultNotApplicable;
        case OpSet:
            return SetContrast(context, InputValue(input), false);
        case OpTestSet:
            return SetContrast(context, InputValue(input), true);
        case OpGet:
            // Contrast is the top bit of the byte, so the shift alone isolates it: 0x83 answers 1
            // and 0x03 answers 0.
            return AnswerValue(output, context->Tv.OutputControl >> kContrastShift, ResultDone);
        case OpGetRange:
            return AnswerValue(output, kHighestContrast, ResultNotApplicable);
        case OpStoreDefault:
            // Storing does not refuse large values as a set does; it keeps the lowest bit, so 2 is
            // stored as 0 and 3 as 1. The number is stored unshifted, which lets the stored
            // default be answered without conversion.
            WriteNumber(context, kValueTvContrast, InputValue(input) & kHighestContrast);
            return ResultDone;
        case OpGetStoredDefault:
            return AnswerValue(output, ReadNumber(context, kValueTvContrast, kDefaultContrast),
                               ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kDefaultContrast, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
