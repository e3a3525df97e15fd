// libFuzzer target: the freestanding PE reader on any bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/pe_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = fuzz::CheckPeReaderInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
