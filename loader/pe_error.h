// Why the PE reader refused an image: a fixed sentence and the few facts it names (a section, a
// number, a name from the file), turned into text by Describe. Freestanding like the reader: no
// allocation, no C library, so that the QEMU kernel's loader prints the same sentences as the
// tool's.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pe {

// Bytes inside the file (or a static string), not NUL-terminated.
struct Text {
    const char* bytes = nullptr;
    uint32_t length = 0;
};

// A section as a message names it: "section 3 (.text)", "section 3 (no name)".
struct SectionLabel {
    uint32_t index = 0;
    char name[9] = {};  // the header's 8 bytes, NUL-terminated
};

struct Error {
    // Null when the image passed. Otherwise a sentence whose fields are filled in by Describe:
    //   {s0} {s1}  the sections in `section`
    //   {x0} {x1}  the numbers in `value`, in hex ("0x1010")
    //   {d0} {d1}  the same numbers in decimal
    //   {n0} {n1}  the names in `name`, bytes outside printable ASCII written as \xNN
    const char* reason = nullptr;
    uint32_t value[2] = {};
    SectionLabel section[2] = {};
    Text name[2] = {};

    bool ok() const { return reason == nullptr; }
};

// Writes the sentence of error (or "no error") into out, cut to fit and always NUL-terminated
// when size > 0. Returns the length written, without the NUL.
size_t Describe(const Error& error, char* out, size_t size);

// The longest sentence Describe writes, with its NUL: two names of up to 256 bytes, each byte
// of which may take four characters, and the fixed text.
constexpr size_t kMaxDescription = 2 * 256 * 4 + 512;

}  // namespace pe
