// PropertyCall: the table of the 21 property slots and the dispatch to them.
#include "props/property_call.h"

#include "props/property_handlers.h"
#include "props/property_io.h"

namespace ruziru {

namespace {

constexpr uint32_t kPropertySlots = 21;

// clang-format off
constexpr PropertyHandler PropertyHandlers[kPropertySlots] = {
    /*  0 */ nullptr,
    /*  1 */ nullptr,
    /*  2 */ nullptr,
    /*  3 */ PropTvOutput,
    /*  4 */ PropTvFlicker,
    /*  5 */ PropTvRate,
    /*  6 */ PropTvPort,
    /*  7 */ PropTvSense,
    /*  8 */ PropTvBrightness,
    /*  9 */ PropTvVariant,
    /* 10 */ PropTvPosition,
    /* 11 */ PropTvContrast,
    /* 12 */ nullptr,
    /* 13 */ nullptr,
    /* 14 */ PropRefreshRate,
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 */ PropPositionAdjust,
    /* 19 */ nullptr,
    /* 20 */ PropTuningItems,
};
// clang-format on

}  // namespace

// The context's tag is not checked; a missing context or request has nothing to act on.
int32_t PropertyCall(TimingContext* context, uint32_t number, void* request) {
    if (number >= kPropertySlots || PropertyHandlers[number] == nullptr) return ResultNotAvailable;
    if (context == nullptr || request == nullptr) return ResultNotAvailable;
    PropertyRequest words;
    __builtin_memcpy(&words, request, sizeof words);
    return static_cast<int32_t>(
        PropertyHandlers[number](context, words.Input, words.Output, words.OutputSize));
}

}  // namespace ruziru
