// libFuzzer target: RUZIRU2 driven by the fuzzer's bytes on a board they describe.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entry_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::EntryOutcome outcome = fuzz::RunEntryInput(data, size);
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", outcome.failure.c_str());
        std::abort();
    }
    return 0;
}
