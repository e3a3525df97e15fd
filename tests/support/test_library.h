// The library the tests call RUZIRU2 through: the built-in one, or the kernel-mode DLL named by
// RUZIRU_TEST_LIBRARY, hosted on the attached board (the i386 build's DLL-backed run, CTest label
// "dll"). Loaded once per test process, before its first call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "loader/library.h"
#include "props/tuning_items.h"

namespace testing_support {

std::optional<std::string> TestLibraryPath();

loader::Library& TestLibrary();

// RUZIRU2 through the tests' library.
int32_t CallLibrary(TimingContext* context, uint32_t function, uint32_t argument, void* buffer);

// The built-in tuning table a context's pointer stands for: the pointer itself with the built-in
// library, the built-in table the DLL's copy mirrors with the hosted one.
const TuningItem* BuiltInTuningTable(const TuningItem* items);

}  // namespace testing_support
