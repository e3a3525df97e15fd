/*
 * Sets up a caller's TimingContext and then answers queries from it. Initialise clears and tags
 * the context, stores the words of the InitRecord, probes the board, and loads the masks and
 * tuning table that depend on the probe results. GetAdapterInfo, SetMemoryReservation and
 * DescribeInterface return RuziruFailed unless the context carries that tag, so Initialise has to
 * succeed first. Each call casts the untyped buffer to its own record type, and the caller must
 * pass a matching one.
 */
#include "entry/setup_calls.h"

#include "base/context.h"
#include "entry/probes.h"
#include "entry/timing_masks.h"
#include "miniport/settings.h"
#include "props/tuning_items.h"
#include "tv/tv_control.h"

namespace ruziru {

namespace {
constexpr uint32_t kInfoBytes = 36;
constexpr uint32_t kInfoValue3 = 56;
constexpr uint32_t kInfoValue4 = 1;
constexpr uint32_t kInfoWordsCopied = 6;    // word 0 from which words 1 to 4 are filled
constexpr uint32_t kSpareWordsCopied = 14;  // word 0 from which words 5 to 8 are filled
// 'V' sits in the lowest byte, so the value is 0x55564F56 and little-endian memory spells VOVU.
constexpr uint32_t kSignatureVovu = 'V' | 'O' << 8 | 'V' << 16 | 'U' << 24;
constexpr uint32_t kInterfaceValue = 0x200;
}  // namespace

// Ignores its arguments, so a caller can ask for the size before it has a context.
int32_t GetContextSize(TimingContext*, uint32_t, void*) {
    return static_cast<int32_t>(sizeof(TimingContext));
}

int32_t Initialise(TimingContext* context, uint32_t, void* buffer) {
    // Both refused before a byte is written: a record cleared and tagged without an InitRecord
    // would carry no miniport handle yet pass every later call's tag check.
    if (context == nullptr || buffer == nullptr) return RuziruFailed;
    __builtin_memset(context, 0, sizeof(TimingContext));
    context->ContextSize = sizeof(TimingContext);
    context->Magic = RUZIRU_CONTEXT_MAGIC;

    const auto* init = static_cast<const InitRecord*>(buffer);
    context->InitWord0 = init->Word0;
    context->InitWord1 = init->Word1;
    // Must be stored before ReadMemorySize and LoadTimingMasks run, because both reach the
    // settings store through this handle.
    context->MiniportHandle = init->MiniportHandle;
    context->InitWord3 = init->Word3;

    AdapterInfoBlock& info = context->AdapterInfo;
    info.InfoSize = kInfoBytes;
    context->MemoryTypeFlag = ProbeMemoryType(context);
    info.HardwareReady = 1;
    info.MemorySize = ReadMemorySize(context);
    info.InfoValue4 = kInfoValue4;
    context->DisplayFlags = 0;
    info.InfoValue3 = kInfoValue3;

    // Runs before LoadTimingMasks, which tests the monitor bit in DisplayFlags.
    ProbeAdapter(context);
    LoadTimingMasks(context);
    // Relies on the flag probed above: 0 selects FirstTuningTable, anything else
    // SecondTuningTable.
    context->TuningItems = context->MemoryTypeFlag != 0 ? SecondTuningTable : FirstTuningTable;
    SetTvOverrideDefaults(context);
    context->CurrentModeIndex = RUZIRU_MODE_NONE;
    return RuziruInitialised;
}

int32_t GetAdapterInfo(TimingContext* context, uint32_t, void* buffer) {
    if (!ContextIsTagged(context) || buffer == nullptr) return RuziruFailed;
    auto* record = static_cast<AdapterInfoRecord*>(buffer);
    const AdapterInfoBlock& info = context->AdapterInfo;
    // The caller's word 0 decides how much is filled. With 5 nothing is written, with 10 words 1
    // to 4, with 14 words 1 to 8; all three return RuziruDone.
    uint32_t wanted = record->Words[0];
    if (wanted >= kInfoWordsCopied) {
        record->Words[1] = info.HardwareReady;
        record->Words[2] = info.MemorySize;
        record->Words[3] = info.InfoValue3;
        record->Words[4] = info.InfoValue4;
    }
    if (wanted >= kSpareWordsCopied)
        for (unsigned i = 0; i < 4; ++i)
            record->Words[5 + i] = info.InfoSpare[i];
    return RuziruDone;
}

int32_t SetMemoryReservation(TimingContext* context, uint32_t, void* buffer) {
    if (!ContextIsTagged(context) || buffer == nullptr) return RuziruFailed;
    const auto* reservation = static_cast<const ReservationRecord*>(buffer);
    context->ReservedLines = reservation->Lines;
    context->ReservedBytes = reservation->Bytes;
    return RuziruDone;
}

int32_t DescribeInterface(TimingContext* context, uint32_t, void* buffer) {
    if (!ContextIsTagged(context) || buffer == nullptr) return RuziruFailed;
    auto* description = static_cast<InterfaceDescription*>(buffer);
    description->Signature = kSignatureVovu;
    description->Value512 = kInterfaceValue;
    description->InitialisedResult = RuziruInitialised;
    description->FirstExtended = RuziruExtendedFirst;
    description->LastExtended = RuziruExtendedLast;
    return RuziruDone;
}

}  // namespace ruziru
