// PropTvSense (7): the TV connection as the encoder senses it; read only.
#include "props/property_io.h"
#include "props/tv_property.h"
#include "tv/encoder_control.h"

namespace ruziru {

namespace {

constexpr uint32_t kSenseBits = kSenseFirst | kSenseSecond;

TvAnswer Sense(TimingContext* context) {
    return {SenseTvConnection(context), 0};
}

}  // namespace

constinit const TvPropertyDescriptor kTvSenseProperty = {
    .answerBytes = kValueAnswerBytes,
    .readOnly = true,
    .onlyInTvMode = false,
    .applies = nullptr,
    .set = nullptr,
    .get = Sense,
    .range = {kSenseBits, 0},
    .rangeResult = ResultDone,
    .store = nullptr,
    .stored = nullptr,
    .factory = {0, 0},
};

}  // namespace ruziru
