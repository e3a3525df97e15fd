// PropPositionAdjust (18): the picture position of the current monitor mode, stored per mode
// under "Adjust" and applied at once by programming the current timing again.
#include "miniport/number_text.h"
#include "miniport/settings.h"
#include "miniport/value_names.h"
#include "modeset/mode_programming.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "timing/position_adjust.h"

namespace ruziru {

namespace {

constexpr int32_t kVerticalLimit = 15;
constexpr unsigned kHalfShift = 16;
constexpr uint32_t kHalfMask = 0xFFFF;
constexpr int32_t kAdjustBase = 16;

// The name of the current mode's value: width, height, 8, refresh.
struct AdjustName {
    uint32_t Width;
    uint32_t Height;
    uint32_t Refresh;
};

AdjustName CurrentAdjustName(const TimingContext* context) {
    const ModeRequest& current = context->CurrentRequest;
    return {current.Width, current.Height, current.RefreshWord};
}

uint32_t SetAdjust(TimingContext* context, const void* input, bool test) {
    const int32_t horizontal = InputHorizontal(input);
    const int32_t vertical = InputVertical(input);
    // The range of the timing as the mode has it, before any adjustment.
    int32_t minimum = 0;
    int32_t maximum = 0;
    HorizontalAdjustRange(context->CurrentTiming, minimum, maximum);
    if (horizontal < minimum || horizontal > maximum) return ResultOutOfRange;
    if (vertical < -kVerticalLimit || vertical > kVerticalLimit) return ResultOutOfRange;
    if (test) return ResultDone;

    const uint32_t value = (static_cast<uint32_t>(horizontal) << kHalfShift) +
                           (static_cast<uint32_t>(vertical) & kHalfMask);
    char text[kNumberTextBytes];
    FormatNumber(text, value, kAdjustBase);
    const AdjustName name = CurrentAdjustName(context);
    WriteModeText(context, kValueAdjust, text, name.Width, name.Height, kSharedDepthField,
                  name.Refresh);
    ProgramTiming(context, context->CurrentModeIndex, context->CurrentTiming,
                  context->CurrentRequest.BitsPerPixel);
    return ResultDone;
}

uint32_t AnswerAdjust(TimingContext* context, void* output) {
    char text[kTextValueBytes];
    const AdjustName name = CurrentAdjustName(context);
    ReadModeText(context, kValueAdjust, text, name.Width, name.Height, kSharedDepthField,
                 name.Refresh);
    const uint32_t value = static_cast<uint32_t>(ParseNumber(text, kAdjustBase));
    const int32_t horizontal = static_cast<int16_t>(value >> kHalfShift);
    const int32_t vertical = static_cast<int16_t>(value & kHalfMask);
    return AnswerPair(output, static_cast<uint32_t>(horizontal), static_cast<uint32_t>(vertical),
                      ResultDone);
}

// The range answer is the widest horizontal setting either way, and it is given with result 4.
uint32_t AnswerRange(const TimingContext* context, void* output) {
    int32_t minimum = 0;
    int32_t maximum = 0;
    HorizontalAdjustRange(context->CurrentTiming, minimum, maximum);
    const int32_t widest = maximum > -minimum ? maximum : -minimum;
    return AnswerPair(output, static_cast<uint32_t>(widest), kVerticalLimit, ResultOutOfRange);
}

// The three answers, once the output area is there and holds them.
uint32_t Answer(TimingContext* context, void* output, uint32_t outputSize, uint16_t operation) {
    if (output == nullptr) return ResultNotAvailable;
    if (!AnswerFits(outputSize, kPairAnswerBytes)) return ResultOutOfRange;
    switch (operation) {
        case OpGet:
            return AnswerAdjust(context, output);
        case OpGetRange:
            return AnswerRange(context, output);
        default:  // OpGetFactoryDefault
            return AnswerPair(output, 0, 0, ResultDone);
    }
}

}  // namespace

uint32_t PropPositionAdjust(TimingContext* context, const void* input, void* output,
                            uint32_t outputSize) {
    if (input == nullptr) return ResultNotAvailable;
    const uint16_t operation = InputOperation(input);
    switch (operation) {
        case OpQuery:
            return ResultDone;
        case OpSet:
            return SetAdjust(context, input, false);
        case OpTestSet:
            return SetAdjust(context, input, true);
        case OpGet:
        case OpGetRange:
        case OpGetFactoryDefault:
            return Answer(context, output, outputSize, operation);
        default:
            // The stored value is the current value: no separate start-up value.
            return ResultBadOperation;
    }
}

}  // namespace ruziru
