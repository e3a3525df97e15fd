// TvControl edits TvOverride, the settings block a client can put in force instead of the
// mode's own; while it is in force every change is programmed at once.
#include "tv/tv_control.h"

#include "tv/encoder_control.h"
#include "tv/encoder_registers.h"

namespace ruziru {

namespace {
constexpr int32_t kDone = 1;
// A positive number, so a test for a negative result does not catch a refusal.
constexpr int32_t kRefused = static_cast<int32_t>(RUZIRU_TV_REFUSED);
constexpr uint16_t kGet = 0;
constexpr uint16_t kSet = 1;
// The bound leaves TvCodeOverride as the one code that reaches the default branches of
// CurrentValue and SetValue.
constexpr uint32_t kHighestCode = TvCodeOverride;
constexpr uint32_t kVersionAnswer = 2;

// clang-format off
constexpr TvSettings kOverrideDefaults = {
//  Enabled FormatCode Flicker Register2 Brightness OutputControl Reserved PositionX PositionY
    0,      0,         1,      0,        69,        3,            {0, 0},  0,        0,
};
// clang-format on

struct Operation {
    uint16_t kind;
    uint16_t value;
    // May be null for a set, because only a get writes through it.
    uint16_t* result;
};

// The input record is the caller's bytes: the operation at bytes 4-5, the value at 6-7.
Operation ReadOperation(const TvControlRequest& request) {
    const auto* input = static_cast<const uint8_t*>(request.Input);
    Operation operation{0, 0, request.Result};
    // Copying the bytes puts no alignment demand on the caller's record.
    __builtin_memcpy(&operation.kind, input + 4, sizeof(operation.kind));
    __builtin_memcpy(&operation.value, input + 6, sizeof(operation.value));
    return operation;
}

int32_t Answer(const Operation& operation, uint32_t value) {
    // The answer is 16 bits wide; higher bits of value are dropped.
    uint16_t word = static_cast<uint16_t>(value);
    __builtin_memcpy(operation.result, &word, sizeof(word));
    return kDone;
}

// Tests the full value before narrowing: 0x0100 gives 1, where a plain cast to uint8_t would give
// 0.
uint8_t Flag(uint32_t value) {
    return value != 0 ? 1 : 0;
}

// Codes that only answer a get refuse every other operation.
int32_t GetOnly(const Operation& operation, uint32_t value) {
    return operation.kind == kGet ? Answer(operation, value) : kRefused;
}

// Reads TvOverride whether or not it is in force, so a get returns what was last set there, which
// need not be what the encoder is showing.
uint32_t CurrentValue(const TimingContext* context, uint32_t code) {
    const TvSettings& tv = context->TvOverride;
    switch (code) {
        case TvCodeOutput:
            return Flag(tv.Enabled);
        case TvCodeBrightness:
            return tv.Brightness;
        case TvCodeFlicker:
            return Flag(tv.Flicker);
        case TvCodeContrast:
            return Flag(tv.OutputControl & kContrastBit);
        case TvCodeFormat:
            return tv.FormatCode;
        case TvCodePosition:
            // Each coordinate is cut to its low byte, Y above X: X = -5 and Y = 3 answer 0x03FB.
            return (static_cast<uint32_t>(tv.PositionY) & 0xFF) << 8 |
                   (static_cast<uint32_t>(tv.PositionX) & 0xFF);
        default:  // TvCodeOverride
            return Flag(context->TvOverrideActive);
    }
}

// With the override off, a change just stays in TvOverride until SetOverride loads the whole
// block.
void ApplyOverride(TimingContext* context, uint32_t keepPosition) {
    if (context->TvOverrideActive != 0) ApplyTvSettings(context, context->TvOverride, keepPosition);
}

// Switching the override on loads TvOverride fully, switching it off loads the mode's Tv.
void SetOverride(TimingContext* context, uint16_t value) {
    context->TvOverrideActive = Flag(value);
    // UpdateTvForMode keeps Tv current even while the override is on, so switching off brings back
    // the settings of the mode now programmed, not of the one at switch-on.
    ApplyTvSettings(context, value != 0 ? context->TvOverride : context->Tv, kFullLoad);
}

void SetValue(TimingContext* context, uint32_t code, uint16_t value) {
    TvSettings& tv = context->TvOverride;
    switch (code) {
        case TvCodeOutput:
            tv.Enabled = Flag(value);
            // kFullLoad is the value on which StepTvPosition recentres the picture before
            // stepping; output and format changes ask for it, while the other fields pass
            // kKeepPosition.
            ApplyOverride(context, kFullLoad);
            break;
        case TvCodeBrightness:
            tv.Brightness = static_cast<uint8_t>(value & 0xFF);
            ApplyOverride(context, kKeepPosition);
            break;
        case TvCodeFlicker:
            tv.Flicker = Flag(value);
            ApplyOverride(context, kKeepPosition);
            break;
        case TvCodeContrast:
            // Replaces the contrast bit alone; the rest of OutputControl must survive, since it
            // shares the byte.
            tv.OutputControl = static_cast<uint8_t>((tv.OutputControl & ~kContrastBit) |
                                                    (value != 0 ? kContrastBit : 0));
            ApplyOverride(context, kKeepPosition);
            break;
        case TvCodeFormat:
            tv.FormatCode = static_cast<uint8_t>(value & 0xFF);
            ApplyOverride(context, kFullLoad);
            break;
        case TvCodePosition:
            // The int8_t casts undo the packing of CurrentValue with the sign restored: 0x03FB
            // sets X to -5 and Y to 3.
            tv.PositionX = static_cast<int8_t>(value & 0xFF);
            tv.PositionY = static_cast<int8_t>(value >> 8);
            ApplyOverride(context, kKeepPosition);
            break;
        default:  // TvCodeOverride
            SetOverride(context, value);
            break;
    }
}

// Codes with a set: an operation other than get or set does nothing and still reports done.
int32_t GetOrSet(TimingContext* context, uint32_t code, const Operation& operation) {
    if (operation.kind == kGet) return Answer(operation, CurrentValue(context, code));
    if (operation.kind == kSet) SetValue(context, code, operation.value);
    return kDone;
}
}  // namespace

// Replaces the whole block but neither programs the encoder nor touches TvOverrideActive.
void SetTvOverrideDefaults(TimingContext* context) {
    context->TvOverride = kOverrideDefaults;
}

int32_t TvControl(TimingContext* context, uint32_t code, void* request) {
    if (context == nullptr || request == nullptr) return kRefused;
    if ((context->DisplayFlags & RUZIRU_DISPLAY_TV_ENCODER) == 0) return kRefused;
    const auto& tvRequest = *static_cast<const TvControlRequest*>(request);
    // Must come before ReadOperation, which reads through Input.
    if (tvRequest.Input == nullptr) return kRefused;
    const Operation operation = ReadOperation(tvRequest);
    // Answer writes through result unchecked, so a get without one has to stop here, before the
    // dispatch.
    if (operation.kind == kGet && operation.result == nullptr) return kRefused;
    if (code > kHighestCode) return kRefused;

    switch (code) {
        case TvCodeVersion:
            return GetOnly(operation, kVersionAnswer);
        case TvCodeReserved2:
            return GetOnly(operation, 0);
        case TvCodeConnection:
            // GetOnly would not do here: its argument is evaluated before the operation is tested,
            // so even a refused set would run the sensing sequence, with its output switching and
            // delays.
            return operation.kind == kGet ? Answer(operation, SenseTvConnection(context))
                                          : kRefused;
        case TvCodeMonitor:
            // Answers the masked flag itself rather than passing it through Flag, so a present
            // monitor reads as the value of RUZIRU_DISPLAY_MONITOR.
            return GetOnly(operation, context->DisplayFlags & RUZIRU_DISPLAY_MONITOR);
        case TvCodeReserved10:
            return kRefused;
        default:
            return GetOrSet(context, code, operation);
    }
}

}  // namespace ruziru
