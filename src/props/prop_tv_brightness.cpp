// PropTvBrightness (8): brightness 0 to 29, held in Tv.Brightness as the encoder's register 4
// value 51 to 80.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestBrightness = 29;
constexpr uint32_t kRegisterOffset = 51;  // register value of brightness 0
constexpr uint32_t kDefaultRegisterValue = 69;
// Kept in step by hand with the register default: 69 - 51 = 18.
constexpr uint32_t kFactoryBrightness = 18;  // kDefaultRegisterValue - kRegisterOffset

// The range is checked before the test exit, so a test set gives the same verdict as a real one
// and changes nothing. A negative number arrives as a large unsigned value and is refused as well.
uint32_t SetBrightness(TimingContext* context, uint32_t value, bool test) {
    if (value > kHighestBrightness) return ResultOutOfRange;
    if (test) return ResultDone;
    // The context copy is what OpGet reads back, so it has to change along with the register. The
    // sum stays between 51 and 80 and fits the byte.
    context->Tv.Brightness = static_cast<uint8_t>(value + kRegisterOffset);
    TvDirectWrite(context, kEncoderBrightness, context->Tv.Brightness);
    return ResultDone;
}

// Stores on the register scale, so brightness 18 is written as 69; the current picture keeps its
// setting.
uint32_t StoreBrightness(TimingContext* context, uint32_t value) {
    if (value > kHighestBrightness) return ResultOutOfRange;
    WriteNumber(context, kValueTvBrightness, value + kRegisterOffset);
    return ResultDone;
}

}  // namespace

// A register value below 51 (stored by another hand) answers as a negative brightness.
uint32_t PropTvBrightness(TimingContext* context, const void* input, void* output,
                          uint32_t outputSize) {
    // The cases below make no checks of output or its size themselves, so both calls must stay
    // ahead of the switch.
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    if (!TvAnswerFits(input, outputSize, kValueAnswerBytes)) return ResultOutOfRange;
    switch (InputOperation(input)) {
        case OpQuery:
            return TvTimingsAllowed(context) ? ResultDone : ResultNotApplicable;
        case OpSet:
            return SetBrightness(context, InputValue(input), false);
        case OpTestSet:
            return SetBrightness(context, InputValue(input), true);
        case OpGet:
            return AnswerValue(output, context->Tv.Brightness - kRegisterOffset, ResultDone);
        case OpGetRange:
            return AnswerValue(output, kHighestBrightness, ResultNotApplicable);
        case OpStoreDefault:
            return StoreBrightness(context, InputValue(input));
        case OpGetStoredDefault:
            // The fallback is passed on the register scale because the offset is subtracted from
            // whatever comes back: with nothing stored, 69 - 51 gives 18, the same as the factory
            // answer.
            return AnswerValue(
                output,
                ReadNumber(context, kValueTvBrightness, kDefaultRegisterValue) - kRegisterOffset,
                ResultDone);
        case OpGetFactoryDefault:
            return AnswerValue(output, kFactoryBrightness, ResultDone);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
