// The TimingContext's layout on the 32-bit target, and the tag check every call but four makes.
#pragma once

#include <cstddef>

#include "ruziru/ruziru.h"

namespace ruziru {

// Accepts a context only when it is non-null and its Magic word holds RUZIRU_CONTEXT_MAGIC; the
// null test comes first, so the tag is never read through a null pointer. The assertions that
// follow pin structure sizes and field offsets, so an inserted, reordered or resized field that
// moves them stops the build instead of silently shifting the layout. They cost nothing at run
// time.
inline bool ContextIsTagged(const TimingContext* context) {
    return context != nullptr && context->Magic == RUZIRU_CONTEXT_MAGIC;
}

static_assert(sizeof(ModeRequest) == 32);
static_assert(sizeof(TimingRecord) == 40);
static_assert(sizeof(TvSettings) == 16);
static_assert(offsetof(TvSettings, PositionX) == 8);
static_assert(sizeof(AdapterInfoBlock) == 36);
static_assert(sizeof(InitRecord) == 16);
static_assert(sizeof(ReservationRecord) == 8);
static_assert(sizeof(InterfaceDescription) == 20);
static_assert(sizeof(ModeDescriptor) == 80);
static_assert(offsetof(PropertyInput, Operation) == 4);
static_assert(offsetof(PropertyInput, Value1) == 8);
static_assert(offsetof(PropertyInput, Value2) == 12);
static_assert(offsetof(TvControlInput, Operation) == 4);
static_assert(offsetof(TvControlInput, Value) == 6);

// These fields lie ahead of the two pointers, so their offsets hold at either pointer width. They
// interlock with the sizes above: CurrentRequest starts at 12 and takes 32 bytes, which puts
// AdapterInfo at 44, and its 36 bytes put DisplayFlags at 80.
static_assert(offsetof(TimingContext, Magic) == 4);
static_assert(offsetof(TimingContext, CurrentModeIndex) == 8);
static_assert(offsetof(TimingContext, CurrentRequest) == 12);
static_assert(offsetof(TimingContext, AdapterInfo) == 44);
static_assert(offsetof(TimingContext, DisplayFlags) == 80);
static_assert(offsetof(TimingContext, MemoryTypeFlag) == 84);
static_assert(offsetof(TimingContext, ReservedLines) == 88);
static_assert(offsetof(TimingContext, ReservedBytes) == 92);
static_assert(offsetof(TimingContext, HorizontalLimit) == 96);
static_assert(offsetof(TimingContext, InitWord0) == 108);
static_assert(offsetof(TimingContext, MiniportHandle) == 116);
static_assert(offsetof(TimingContext, CurrentTiming) == 124);
static_assert(offsetof(TimingContext, Tv) == 164);
static_assert(offsetof(TimingContext, TvAppliedX) == 184);
static_assert(offsetof(TimingContext, TvAppliedY) == 188);
static_assert(offsetof(TimingContext, TimingGroupMask) == 192);
static_assert(offsetof(TimingContext, AttributeMask) == 193);
static_assert(offsetof(TimingContext, TvTimingGroupMask) == 194);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The target's layout: the two pointers are one word each.
static_assert(sizeof(TimingContext) == 228);
// With 8-byte pointers TuningItems would be aligned up to 200 and push the later fields along, so
// these offsets are checked only where a pointer takes four bytes.
static_assert(offsetof(TimingContext, TuningItems) == 196);
static_assert(offsetof(TimingContext, MemoryTimingRows) == 200);
static_assert(offsetof(TimingContext, MemoryTimingCount) == 204);
static_assert(offsetof(TimingContext, TvOverrideActive) == 208);
static_assert(offsetof(TimingContext, TvOverride) == 212);
static_assert(sizeof(PropertyRequest) == 12);
static_assert(sizeof(TvControlRequest) == 8);
#endif

}  // namespace ruziru
