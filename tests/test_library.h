// The library the tests call RUZIRU2 through: the built-in one, or the kernel-mode DLL named by
// RUZIRU_TEST_LIBRARY, hosted on the attached board (the i386 build's DLL-backed run, CTest label
// "dll"). Loaded once per test process, before its first call.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "loader/hosted_library.h"
#include "loader/library.h"
#include "props/tuning_items.h"

namespace testing_support {

inline std::optional<std::string> TestLibraryPath() {
    const char* path = std::getenv("RUZIRU_TEST_LIBRARY");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::string(path);
}

inline loader::Library& TestLibrary() {
    static const std::unique_ptr<loader::Library> library = loader::OpenLibrary(TestLibraryPath());
    return *library;
}

// RUZIRU2 through the tests' library.
inline int32_t CallLibrary(TimingContext* context, uint32_t function, uint32_t argument,
                           void* buffer) {
    return TestLibrary().Call(context, function, argument, buffer);
}

// The built-in tuning table a context's pointer stands for: the pointer itself with the built-in
// library, the built-in table the DLL's copy mirrors with the hosted one.
inline const TuningItem* BuiltInTuningTable(const TuningItem* items) {
    const loader::HostedLibrary* dll = TestLibrary().hosted();
    if (dll == nullptr) return items;
    switch (dll->MirroredTuningTable(items)) {
        case 1:
            return ruziru::FirstTuningTable;
        case 2:
            return ruziru::SecondTuningTable;
        default:
            return items;
    }
}

}  // namespace testing_support
