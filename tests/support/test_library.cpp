/*
 * Chooses the library under test from an environment variable, opens it once and passes calls on
 * to it. CallLibrary and BuiltInTuningTable both reach it through TestLibrary(), so they share one
 * instance.
 */
#include "test_library.h"

#include <cstdlib>
#include <memory>

#include "loader/hosted_library.h"

namespace testing_support {

std::optional<std::string> TestLibraryPath() {
    const char* path = std::getenv("RUZIRU_TEST_LIBRARY");
    // A variable set to nothing counts as unset.
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::string(path);
}

loader::Library& TestLibrary() {
    // The path is read on the first call only.
    static const std::unique_ptr<loader::Library> library = loader::OpenLibrary(TestLibraryPath());
    return *library;
}

int32_t CallLibrary(TimingContext* context, uint32_t function, uint32_t argument, void* buffer) {
    return TestLibrary().Call(context, function, argument, buffer);
}

const TuningItem* BuiltInTuningTable(const TuningItem* items) {
    const loader::HostedLibrary* dll = TestLibrary().hosted();
    // Without a hosted library there is nothing to translate.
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
