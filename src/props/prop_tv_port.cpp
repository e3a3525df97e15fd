// PropTvPort (6): the TV output port 0 to 3, presented through a numbering of its own over the
// two port bits of Tv.OutputControl (encoder register 8). "TvOutputPort" holds the port bits
// themselves, since Initialise loads the stored number straight into Tv.OutputControl: a
// stored port comes back as the same OpGet value.
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "props/property_io.h"
#include "props/tv_property.h"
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

uint32_t SetPort(TimingContext* context, const void* input, bool test) {
    const uint32_t value = InputValue(input);
    if (value > kHighestPort) return ResultOutOfRange;
    if (test) return ResultDone;
    context->Tv.OutputControl =
        static_cast<uint8_t>((context->Tv.OutputControl & ~kPortBits) | PortBitsOfValue[value]);
    TvDirectWrite(context, kEncoderOutput, context->Tv.OutputControl);
    return ResultDone;
}

TvAnswer Port(TimingContext* context) {
    return {ValueOfPortBits(context->Tv.OutputControl), 0};
}

uint32_t StorePort(TimingContext* context, const void* input) {
    WriteNumber(context, kValueTvOutputPort, PortBitsOfValue[InputValue(input) & kPortBits]);
    return ResultDone;
}

TvAnswer StoredPort(TimingContext* context) {
    return {ValueOfPortBits(ReadNumber(context, kValueTvOutputPort, kDefaultPort)), 0};
}

bool Allowed(const TimingContext* context) {
    return TvTimingsAllowed(context);
}

}  // namespace

constinit const TvPropertyDescriptor kTvPortProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = false,
    .onlyInTvMode = false,
    .applies = Allowed,
    .set = SetPort,
    .get = Port,
    .range = {kHighestPort, 0},
    .rangeResult = ResultNotApplicable,
    .store = StorePort,
    .stored = StoredPort,
    .factory = {kDefaultPort, 0},
};

}  // namespace ruziru
