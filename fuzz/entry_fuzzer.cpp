// libFuzzer target: RUZIRU2 driven by the fuzzer's bytes on a board they describe.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "fuzz/entry_run.h"
#include "loader/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<loader::Library> built_in = loader::OpenLibrary(std::nullopt);
    const fuzz::EntryOutcome outcome = fuzz::RunEntryInput(data, size, *built_in);
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", outcome.failure.c_str());
        std::abort();
    }
    return 0;
}
