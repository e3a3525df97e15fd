// The exported entry and its function table, filled on the first call whatever its number.
#include <cstdint>

#include "entry/setup_calls.h"
#include "modes/enumerate.h"
#include "modeset/mode_calls.h"
#include "props/property_call.h"
#include "ruziru/ruziru.h"
#include "tv/tv_control.h"

namespace ruziru {

namespace {
using CallEntry = int32_t (*)(TimingContext* context, uint32_t argument, void* buffer);

constexpr unsigned kTableEntries = 15;
// Numbers 0 to 10 index the table directly. Slot 11 lies between the two ranges and stays null,
// because no accepted number maps to it.
constexpr unsigned kPlainFunctions = 11;
constexpr unsigned kFirstExtendedEntry = 12;

int32_t NotSupported(TimingContext*, uint32_t, void*) {
    return RuziruNotSupported;
}
// Answers slot 9: the number is known, yet the call returns RuziruFailed whatever its arguments,
// not RuziruNotSupported.
int32_t AlwaysFailed(TimingContext*, uint32_t, void*) {
    return RuziruFailed;
}

// Process-wide, filled once; the display driver's calls never overlap.
CallEntry g_functionTable[kTableEntries];
uint32_t g_tableFilled;

void FillFunctionTable() {
    // Defaults go in first so that the assignments below replace them; slot 12 gets no handler of
    // its own and keeps NotSupported.
    for (unsigned i = 0; i < kTableEntries; ++i)
        if (i != kPlainFunctions) g_functionTable[i] = NotSupported;
    g_functionTable[0] = GetContextSize;
    g_functionTable[1] = Initialise;
    g_functionTable[2] = GetAdapterInfo;
    g_functionTable[3] = SetMemoryReservation;
    g_functionTable[4] = DescribeInterface;
    g_functionTable[5] = ValidateMode;
    g_functionTable[6] = SetMode;
    g_functionTable[7] = DisableMode;
    g_functionTable[8] = ReapplyMode;
    g_functionTable[9] = AlwaysFailed;
    g_functionTable[10] = EnumerateModes;
    g_functionTable[13] = PropertyCall;
    g_functionTable[14] = TvControl;
}
}  // namespace

}  // namespace ruziru

extern "C" __attribute__((visibility("default"))) int32_t RUZIRU_APIENTRY
RUZIRU2(TimingContext* context, uint32_t function, uint32_t argument, void* buffer) {
    using namespace ruziru;
    if (g_tableFilled == 0) {
        FillFunctionTable();
        // Set after the fill, so a nonzero flag means the slots are ready.
        g_tableFilled = 1;
    }
    if (function < kPlainFunctions) return g_functionTable[function](context, argument, buffer);
    // Extended numbers are rebased to slot 12: RuziruExtendedFirst + 1 reaches slot 13,
    // PropertyCall. The range may span at most three numbers, or the index would pass slot 14, the
    // last one.
    if (function >= RuziruExtendedFirst && function <= RuziruExtendedLast)
        return g_functionTable[kFirstExtendedEntry + function - RuziruExtendedFirst](
            context, argument, buffer);
    return RuziruNotSupported;
}
