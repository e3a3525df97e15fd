// A TV property (3 to 11) as a descriptor: what each operation of the property protocol does
// with the context, the encoder and the store. One call serves them all, in the order every TV
// property keeps: the encoder and the records first, the answer's room next, then the
// operation.
#pragma once

#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// An answer: one u32 at byte 0 (first) for the single-value properties, or first and second
// from byte 8 for the position.
struct TvAnswer {
    uint32_t first;
    uint32_t second;
};

struct TvPropertyDescriptor {
    uint32_t answerBytes;  // kValueAnswerBytes or kPairAnswerBytes
    // Only OpQuery, OpGet and OpGetRange are offered; the others are refused with 5.
    bool readOnly;
    // Every operation answers 3 while the current mode is not a TV mode.
    bool onlyInTvMode;
    // OpQuery answers 1 when this holds, 3 otherwise; nullptr: it always holds.
    bool (*applies)(const TimingContext* context);
    // OpSet, and OpTestSet with test (checks only): the protocol's result.
    uint32_t (*set)(TimingContext* context, const void* input, bool test);
    TvAnswer (*get)(TimingContext* context);
    TvAnswer range;
    uint32_t rangeResult;
    // OpStoreDefault: the protocol's result.
    uint32_t (*store)(TimingContext* context, const void* input);
    TvAnswer (*stored)(TimingContext* context);
    TvAnswer factory;
};

// The TV property number (3 to 11), or nullptr for any other number.
const TvPropertyDescriptor* TvPropertyFor(uint32_t number);

uint32_t TvPropertyCall(const TvPropertyDescriptor& property, TimingContext* context,
                        const void* input, void* output, uint32_t outputSize);

// The descriptors, one per file prop_tv_*.cpp.
extern const TvPropertyDescriptor kTvOutputProperty;
extern const TvPropertyDescriptor kTvFlickerProperty;
extern const TvPropertyDescriptor kTvRateProperty;
extern const TvPropertyDescriptor kTvPortProperty;
extern const TvPropertyDescriptor kTvSenseProperty;
extern const TvPropertyDescriptor kTvBrightnessProperty;
extern const TvPropertyDescriptor kTvVariantProperty;
extern const TvPropertyDescriptor kTvPositionProperty;
extern const TvPropertyDescriptor kTvContrastProperty;

}  // namespace ruziru
