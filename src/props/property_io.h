// The property records as a handler sees them. The input record and the output area are the
// caller's bytes and need not be word-aligned, so they are read and written a field at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ruziru/ruziru.h"

namespace ruziru {

// Handler(context, input, output, outputSize): the three words of the PropertyRequest.
using PropertyHandler = uint32_t (*)(TimingContext* context, const void* input, void* output,
                                     uint32_t outputSize);

// Output word 2 (byte 8): where the position, refresh and tuning answers start.
inline constexpr unsigned kFirstValueWord = 2;

inline uint32_t InputWord(const void* input, unsigned index) {
    uint32_t word;
    __builtin_memcpy(&word, static_cast<const uint8_t*>(input) + 4 * index, sizeof word);
    return word;
}

inline uint16_t InputHalf(const void* input, size_t offset) {
    uint16_t half;
    __builtin_memcpy(&half, static_cast<const uint8_t*>(input) + offset, sizeof half);
    return half;
}

inline uint16_t InputSize(const void* input) {
    return InputHalf(input, offsetof(PropertyInput, Size));
}
inline uint16_t InputOperation(const void* input) {
    return InputHalf(input, offsetof(PropertyInput, Operation));
}
// Bytes 8-11: the value of a set, test set or store.
inline uint32_t InputValue(const void* input) {
    return InputWord(input, kFirstValueWord);
}
// Bytes 8-11 and 12-15 as the signed pair of the position properties.
inline int32_t InputHorizontal(const void* input) {
    return static_cast<int32_t>(InputWord(input, kFirstValueWord));
}
inline int32_t InputVertical(const void* input) {
    return static_cast<int32_t>(InputWord(input, kFirstValueWord + 1));
}

// Bytes an answer fills: one u32 at byte 0, or four words from byte 8 (bytes 8 to 23).
inline constexpr uint32_t kValueAnswerBytes = 4;
inline constexpr uint32_t kPairAnswerBytes = 24;

// Whether an answer of answerBytes fits the output area the caller declared; a handler refuses
// one that does not with 4 before it reads or writes anything. An OutputSize of 0 counts as a
// full area: callers written before the size was looked at pass 0 with one.
inline bool AnswerFits(uint32_t outputSize, uint32_t answerBytes) {
    return outputSize == 0 || outputSize >= answerBytes;
}

// The operations whose answer goes to the output area.
inline bool AnswersInOutput(uint16_t operation) {
    return operation == OpGet || operation == OpGetRange || operation == OpGetStoredDefault ||
           operation == OpGetFactoryDefault;
}

inline void OutputWord(void* output, unsigned index, uint32_t value) {
    __builtin_memcpy(static_cast<uint8_t*>(output) + 4 * index, &value, sizeof value);
}

// One u32 at byte 0, as the single-value TV properties answer; 0 without an output area.
inline uint32_t AnswerValue(void* output, uint32_t value, uint32_t result) {
    if (output == nullptr) return ResultNotAvailable;
    OutputWord(output, 0, value);
    return result;
}

// first, second, 0, 0 from byte 8, as the position properties answer; 0 without an output area.
inline uint32_t AnswerPair(void* output, uint32_t first, uint32_t second, uint32_t result) {
    if (output == nullptr) return ResultNotAvailable;
    OutputWord(output, kFirstValueWord, first);
    OutputWord(output, kFirstValueWord + 1, second);
    OutputWord(output, kFirstValueWord + 2, 0);
    OutputWord(output, kFirstValueWord + 3, 0);
    return result;
}

}  // namespace ruziru
