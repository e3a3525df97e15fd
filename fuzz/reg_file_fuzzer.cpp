// libFuzzer target: the settings store's .reg reader and writer on any bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/reg_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = fuzz::CheckRegFileInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
