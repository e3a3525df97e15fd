#include "loader/call_stack.h"

#include <sys/mman.h>

#include <stdexcept>

namespace loader {

namespace {
constexpr uint32_t kPattern = 0x57A5C0DEu;
}  // namespace

CallStack::CallStack(size_t bytes) {
    if (bytes < kMinBytes || bytes > kMaxBytes || bytes % kMinBytes != 0)
        throw std::logic_error("a call stack of an unsupported size");
    mapping_bytes_ = kGuardBytes + bytes + kGuardBytes;
    void* mapping = mmap(nullptr, mapping_bytes_, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("no memory for the DLL's stack");
    mapping_ = reinterpret_cast<uintptr_t>(mapping);
    bottom_ = mapping_ + kGuardBytes;
    top_ = bottom_ + bytes;
    if (mprotect(reinterpret_cast<void*>(bottom_), bytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(mapping, mapping_bytes_);
        throw std::runtime_error("no memory for the DLL's stack");
    }
    dirty_from_ = bottom_;
    Paint();
}

CallStack::~CallStack() {
    munmap(reinterpret_cast<void*>(mapping_), mapping_bytes_);
}

bool CallStack::InGuardBelow(uintptr_t address) const {
    return address >= mapping_ && address < bottom_;
}

bool CallStack::InGuardAbove(uintptr_t address) const {
    return address >= top_ && address < mapping_ + mapping_bytes_;
}

bool CallStack::Holds(uintptr_t address, size_t size) const {
    return address >= bottom_ && size <= bytes() && address - bottom_ <= bytes() - size;
}

void CallStack::Paint() {
    for (auto* word = reinterpret_cast<uint32_t*>(dirty_from_);
         word < reinterpret_cast<uint32_t*>(top_); ++word)
        *word = kPattern;
    dirty_from_ = top_;
}

size_t CallStack::Used() {
    const auto* word = reinterpret_cast<const uint32_t*>(bottom_);
    const auto* end = reinterpret_cast<const uint32_t*>(top_);
    while (word < end && *word == kPattern)
        ++word;
    const auto deepest = reinterpret_cast<uintptr_t>(word);
    if (deepest < dirty_from_) dirty_from_ = deepest;
    return top_ - deepest;
}

}  // namespace loader
