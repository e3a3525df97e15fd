/*
 * Finds the descriptor of a TV property number and runs one request against it. TvPropertyCall
 * first applies the checks shared by the TV properties, then calls the descriptor's function for
 * the operation. For the reading operations it passes the result to Answer, which writes it in the
 * layout chosen by answerBytes. Nothing is kept here between calls; the state lives in the context
 * and the store.
 */
#include "props/tv_property.h"

#include "props/property_io.h"
#include "props/tv_property_rules.h"

namespace ruziru {

namespace {

// The number of the first table entry. The entries must follow in number order without gaps,
// because the index is the number minus this.
constexpr uint32_t kFirstTvProperty = 3;

// clang-format off
constexpr const TvPropertyDescriptor* TvProperties[] = {
    /*  3 */ &kTvOutputProperty,
    /*  4 */ &kTvFlickerProperty,
    /*  5 */ &kTvRateProperty,
    /*  6 */ &kTvPortProperty,
    /*  7 */ &kTvSenseProperty,
    /*  8 */ &kTvBrightnessProperty,
    /*  9 */ &kTvVariantProperty,
    /* 10 */ &kTvPositionProperty,
    /* 11 */ &kTvContrastProperty,
};
// clang-format on

constexpr uint32_t kTvProperties = sizeof TvProperties / sizeof TvProperties[0];

// Refusing these operations for a read-only property is what keeps TvPropertyCall from calling the
// null set, store and stored of the sense property.
bool Offered(const TvPropertyDescriptor& property, uint16_t operation) {
    switch (operation) {
        case OpQuery:
        case OpGet:
        case OpGetRange:
            return true;
        case OpSet:
        case OpTestSet:
        case OpStoreDefault:
        case OpGetStoredDefault:
        case OpGetFactoryDefault:
            return !property.readOnly;
        default:
            return false;
    }
}

uint32_t Answer(const TvPropertyDescriptor& property, void* output, TvAnswer answer,
                uint32_t result) {
    if (property.answerBytes == kPairAnswerBytes)
        return AnswerPair(output, answer.first, answer.second, result);
    return AnswerValue(output, answer.first, result);
}

}  // namespace

const TvPropertyDescriptor* TvPropertyFor(uint32_t number) {
    const uint32_t index = number - kFirstTvProperty;  // below 3 wraps past the end
    return index < kTvProperties ? TvProperties[index] : nullptr;
}

uint32_t TvPropertyCall(const TvPropertyDescriptor& property, TimingContext* context,
                        const void* input, void* output, uint32_t outputSize) {
    if (!TvPropertyAvailable(context, input, output)) return ResultNotAvailable;
    const uint16_t operation = InputOperation(input);
    // Worked out early but acted on last: an operation that is not offered skips the size check,
    // and outside a TV mode the position property answers ResultNotApplicable to it instead of
    // ResultBadOperation.
    const bool offered = Offered(property, operation);
    if (offered && !TvAnswerFits(input, outputSize, property.answerBytes)) return ResultOutOfRange;
    if (property.onlyInTvMode && !CurrentModeIsTv(context)) return ResultNotApplicable;
    if (!offered) return ResultBadOperation;
    switch (operation) {
        case OpQuery:
            // applies is consulted for the query alone. A property that must refuse a set in the
            // wrong mode has to do so in its own set function, as SetFlicker does.
            return property.applies == nullptr || property.applies(context) ? ResultDone
                                                                            : ResultNotApplicable;
        case OpSet:
            return property.set(context, input, false);
        case OpTestSet:
            return property.set(context, input, true);
        case OpGet:
            return Answer(property, output, property.get(context), ResultDone);
        case OpGetRange:
            return Answer(property, output, property.range, property.rangeResult);
        case OpStoreDefault:
            return property.store(context, input);
        case OpGetStoredDefault:
            return Answer(property, output, property.stored(context), ResultDone);
        // An operation newly accepted by Offered needs its own case above, or it would end here
        // and answer the factory default.
        default:  // OpGetFactoryDefault
            return Answer(property, output, property.factory, ResultDone);
    }
}

}  // namespace ruziru
