// The malformed images of the loader's tests: each is KernelDll() with one thing changed, and
// the exact sentence the reader or the kernel-mode rules refuse it with ("" when it is taken).
// The reader's unit tests and the tool's --library tests both go through this table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pe_image_builder.h"

namespace pe_fixture {

struct ImageCase {
    const char* name;
    std::function<void(ImageSpec&)> change;
    std::function<void(std::vector<uint8_t>&)> edit;  // on the built file, after the change
    const char* sentence;                             // "" when the image is taken

    std::vector<uint8_t> File() const;
};

const std::vector<ImageCase>& ImageCases();

}  // namespace pe_fixture
