// PropTvFlicker (4): the flicker filter level 0 to 3, Tv.Flicker and encoder register 1; only
// TV modes whose format has the filter can change it.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestLevel = 3;
constexpr uint32_t kLevelMask = 3;
constexpr uint32_t kDefaultLevel = 1;

// Applicability is decided before the range, so level 9 in a mode without the filter gives
// ResultNotApplicable, and ResultOutOfRange only where the filter exists. A test set passes both
// checks and stops before the context or the encoder is touched.
uint32_t SetFlicker(TimingContext* context, uint32_t value, bool test) {
    if (FlickerApplicable(context) == 0) return ResultNotApplicable;
    if (value > kHighestLevel) return ResultOutOfRange;
    if (test) return ResultDone;
    // The whole byte is replaced, so after a set the register holds just the level, 0 to 3.
    context->Tv.Flicker = static_cast<uint8_t>(value);
    TvDirectWrite(context, kEncoderFlicker, context->Tv.Flicker);
    return ResultDone;
}

}  // namespace

uint32_t PropTvFlicker(TimingContext* context, const void* input, void* output,
                       uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return FlickerApplicable(context) != 0 ? ResultDone : ResultNotApplicable;
        case OpSet:
            return SetFlicker(context, InputValue(input), false);
        case OpTestSet:
            return SetFlicker(context, InputValue(input), true);
        case OpGet: {
            // Without the filter the answer is the default level 1, whatever Tv.Flicker holds.
            // With it, only the low two bits count: a byte of 6 answers 2.
            const uint32_t level =
                FlickerApplicable(context) != 0 ? context->Tv.Flicker & kLevelMask : kDefaultLevel;
            return AnswerValue(output, level, ResultDone);
        }
        case OpGetRange:
            return AnswerValue(output, kHighestLevel, ResultNotApplicable);
        case OpStoreDefault:
            // Storing depends neither on the current mode having the filter nor on the range: the
            // value is cut to two bits, so 5 is stored as 1.
            WriteNumber(context, kValueTvFlickerFilter, InputValue(input) & kLevelMask);
            return ResultDone;
        case OpGetStoredDefault:
            return AnswerValue(output, ReadNumber(context, kValueTvFlickerFilter, kDefaultLevel),
                               ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kDefaultLevel, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
