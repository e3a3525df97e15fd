// PropertyCall: the table of the 21 property slots and the dispatch to them.
#include "props/property_call.h"

#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tv_property.h"

namespace ruziru {

namespace {

constexpr uint32_t kPropertySlots = 21;

// clang-format off
constexpr PropertyHandler PropertyHandlers[kPropertySlots] = {
    /*  0 */ nullptr,
    /*  1 */ nullptr,
    /*  2 */ nullptr,
    /*  3 */ nullptr,  // TV: tv_property.cpp
    /*  4 */ nullptr,  // TV: tv_property.cpp
    /*  5 */ nullptr,  // TV: tv_property.cpp
    /*  6 */ nullptr,  // TV: tv_property.cpp
    /*  7 */ nullptr,  // TV: tv_property.cpp
    /*  8 */ nullptr,  // TV: tv_property.cpp
    /*  9 */ nullptr,  // TV: tv_property.cpp
    /* 10 */ nullptr,  // TV: tv_property.cpp
    /* 11 */ nullptr,  // TV: tv_property.cpp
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
    const TvPropertyDescriptor* tv = TvPropertyFor(number);
    if (tv == nullptr && (number >= kPropertySlots || PropertyHandlers[number] == nullptr))
        return ResultNotAvailable;
    if (context == nullptr || request == nullptr) return ResultNotAvailable;
    PropertyRequest words;
    __builtin_memcpy(&words, request, sizeof words);
    if (tv != nullptr)
        return static_cast<int32_t>(
            TvPropertyCall(*tv, context, words.Input, words.Output, words.OutputSize));
    return static_cast<int32_t>(
        PropertyHandlers[number](context, words.Input, words.Output, words.OutputSize));
}

}  // namespace ruziru
