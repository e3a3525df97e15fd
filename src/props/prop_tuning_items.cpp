// PropTuningItems (20): the hardware tuning items of the context's TuningItem table, each read
// and changed through its control operation, with a stored start-up value of its own.
#include "miniport/settings.h"
#include "props/property_handlers.h"
#include "props/property_io.h"
#include "props/tuning_items.h"

namespace ruziru {

namespace {

constexpr uint16_t kWholeProperty = 8;  // input size of a request about the property itself
constexpr uint16_t kWithItemPart = 20;  // input size from which bytes 8 to 15 are read
constexpr uint32_t kUsableOutput = 20;  // output size from which an answer is written
constexpr unsigned kIdWord = 2;
constexpr unsigned kValueWord = 3;
constexpr unsigned kThirdWord = 4;

bool HasItemPart(const void* input) {
    return InputSize(input) >= kWithItemPart;
}

// The row of the input's Id; null without an item part or when no row has that Id.
const TuningItem* FindItem(const TimingContext* context, const void* input) {
    if (!HasItemPart(input) || context->TuningItems == nullptr) return nullptr;
    const uint32_t id = InputWord(input, kIdWord);
    for (const TuningItem* item = context->TuningItems; item->Id != 0; ++item)
        if (item->Id == id) return item;
    return nullptr;
}

uint32_t Query(const TimingContext* context, const void* input) {
    const uint16_t size = InputSize(input);
    if (size == kWholeProperty) return ResultDone;
    if (size != kWithItemPart) return ResultNotAvailable;
    return InputWord(input, kIdWord) == 0 || FindItem(context, input) != nullptr
               ? ResultDone
               : ResultNotAvailable;
}

uint32_t Change(TimingContext* context, const void* input, uint16_t operation) {
    const TuningItem* item = FindItem(context, input);
    if (item == nullptr) return ResultItemRejected;
    uint32_t value = InputWord(input, kValueWord);
    if (value < item->Minimum || value > item->Maximum) return ResultItemRejected;
    if (operation == OpSet)
        item->Control(context, 1, &value);  // a refusal by the control is not reported
    else if (operation == OpStoreDefault)
        WriteNumber(context, item->ValueName, value);
    return ResultDone;
}

void WriteAnswer(void* output, uint32_t id, uint32_t second, uint32_t third) {
    OutputWord(output, kIdWord, id);
    OutputWord(output, kValueWord, second);
    OutputWord(output, kThirdWord, third);
}

// Answers need 20 bytes of output. Without an item part or with an unknown Id they are
// refused with 3, as a set is, and no item is read.
uint32_t Answer(TimingContext* context, const void* input, void* output, uint32_t outputSize,
                uint16_t operation) {
    if (output == nullptr) return ResultNotAvailable;
    if (outputSize < kUsableOutput) return ResultOutOfRange;
    const TuningItem* item = FindItem(context, input);
    if (item == nullptr) return ResultItemRejected;
    switch (operation) {
        case OpGet: {
            uint32_t value = 0;
            item->Control(context, 0, &value);
            WriteAnswer(output, item->Id, value, 0);
            return ResultDone;
        }
        case OpGetStoredDefault:
            WriteAnswer(output, item->Id, ReadNumber(context, item->ValueName, item->Default), 0);
            return ResultDone;
        case OpGetRange:
            WriteAnswer(output, item->Id, item->Maximum, item->Minimum);
            return ResultRangeGiven;
        default:  // OpGetFactoryDefault
            WriteAnswer(output, item->Id, item->Default, 0);
            return ResultDone;
    }
}

}  // namespace

uint32_t PropTuningItems(TimingContext* context, const void* input, void* output,
                         uint32_t outputSize) {
    if (input == nullptr) return ResultNotAvailable;
    const uint16_t operation = InputOperation(input);
    switch (operation) {
        case OpQuery:
            return Query(context, input);
        case OpSet:
        case OpTestSet:
        case OpStoreDefault:
            return Change(context, input, operation);
        case OpGet:
        case OpGetStoredDefault:
        case OpGetRange:
        case OpGetFactoryDefault:
            return Answer(context, input, output, outputSize, operation);
        default:
            return ResultBadOperation;
    }
}

}  // namespace ruziru
