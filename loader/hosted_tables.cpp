// The library's constant tables as a hosted DLL holds them: a context of the DLL names its
// tuning table and memory timing rows by addresses inside the image, where the DLL's own copies
// of the built-in tables lie. A copy is known by its rows, a pointer in a row by what it points
// at, so that both libraries' contexts read the same.
#include <cstring>

#include "loader/hosted_library.h"
#include "props/memory_timing_rows.h"
#include "props/tuning_items.h"

namespace loader {

namespace {

bool SameText(const HostedLibrary& dll, const char* hosted, const char* built_in) {
    const size_t size = std::strlen(built_in) + 1;
    return dll.Contains(hosted, size) && std::memcmp(hosted, built_in, size) == 0;
}

bool Same(const HostedLibrary& dll, const TuningItem& a, const TuningItem& b) {
    return a.Id == b.Id && a.Minimum == b.Minimum && a.Maximum == b.Maximum &&
           a.Default == b.Default && a.ItemFlag == b.ItemFlag &&
           (a.Control == nullptr) == (b.Control == nullptr) &&
           (a.ValueName == nullptr) == (b.ValueName == nullptr) &&
           (b.ValueName == nullptr || SameText(dll, a.ValueName, b.ValueName));
}

bool Same(const HostedLibrary&, const MemoryTimingEntry& a, const MemoryTimingEntry& b) {
    return a.RegisterValue == b.RegisterValue && a.MemoryClockMHz == b.MemoryClockMHz &&
           a.AttributeBits == b.AttributeBits;
}

template <typename Row, size_t Rows>
bool Mirrors(const HostedLibrary& dll, const Row* rows, const Row (&table)[Rows]) {
    if (!dll.Contains(rows, sizeof table)) return false;
    for (size_t i = 0; i < Rows; ++i)
        if (!Same(dll, rows[i], table[i])) return false;
    return true;
}

}  // namespace

int HostedLibrary::MirroredTuningTable(const TuningItem* items) const {
    if (Mirrors(*this, items, ruziru::FirstTuningTable)) return 1;
    if (Mirrors(*this, items, ruziru::SecondTuningTable)) return 2;
    return 0;
}

int HostedLibrary::MirroredMemoryTimingGroup(const MemoryTimingEntry* rows) const {
    if (Mirrors(*this, rows, ruziru::MemoryTimingGroup1)) return 1;
    if (Mirrors(*this, rows, ruziru::MemoryTimingGroup2)) return 2;
    if (Mirrors(*this, rows, ruziru::MemoryTimingGroup3)) return 3;
    return 0;
}

}  // namespace loader
