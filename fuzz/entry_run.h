// One whole fuzz run of the entry: the board the input describes, its settings store filled,
// the context initialised (unless the input starts before that), then the input's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace loader {
class Library;
}

namespace fuzz {

struct EntryOutcome {
    std::string failure;  // empty when every call kept every rule
    unsigned calls = 0;
    uint64_t slowest_call_ns = 0;
    uint64_t virtual_ns = 0;
};

// library: the one that serves the calls.
EntryOutcome RunEntryInput(const uint8_t* data, size_t size, loader::Library& library);

}  // namespace fuzz
