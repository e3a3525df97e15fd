// PropTvContrast (11): the contrast switch 0 or 1, bit 7 of Tv.OutputControl (encoder
// register 8).
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_io.h"
#include "props/tv_property.h"
#include "props/tv_property_rules.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {

constexpr uint32_t kHighestContrast = 1;
constexpr uint32_t kDefaultContrast = 1;

// The range check comes before the test exit, so a test set gives the same verdict as a real set
// but leaves both the context and the encoder untouched.
uint32_t SetContrast(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
    if (value > kHighestContrast) return ResultOutOfRange;
    if (test) return ResultDone;
    // Only the contrast bit is replaced, because the port property keeps its two bits in the same
    // byte: 0x03 with value 1 becomes 0x83, and the port stays 3.
    context->Tv.OutputControl = static_cast<uint8_t>(
        (context->Tv.OutputControl & ~uint32_t{kContrastBit}) | (value << kContrastShift));
    TvDirectWrite(context, kEncoderOutput, context->Tv.OutputControl);
    return ResultDone;
}

// No mask is needed after the shift, since contrast is the top bit of the byte: 0x83 >> 7 is 1.
TvAnswer Contrast(TimingContext* context) {
    return {uint32_t{context->Tv.OutputControl} >> kContrastShift, 0};
}

// Masks where SetContrast refuses: a value of 3 is stored as 1 and 2 as 0, both with ResultDone.
uint32_t StoreContrast(TimingContext* context, const void* input) {
    WriteNumber(context, kValueTvContrast, InputValue(input) & kHighestContrast);
    return ResultDone;
}

TvAnswer StoredContrast(TimingContext* context) {
    return {ReadNumber(context, kValueTvContrast, kDefaultContrast), 0};
}

bool Allowed(const TimingContext* context) {
    return TvTimingsAllowed(context);
}

}  // namespace

constinit const TvPropertyDescriptor kTvContrastProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Allowed,
    .set = SetContrast,
    .get = Contrast,
    .range = {kHighestContrast, 0},
    .rangeResult = ResultNotApplicable,
    .store = StoreContrast,
    .stored = StoredContrast,
    .factory = {kDefaultContrast, 0},
};

}  // namespace ruziru
