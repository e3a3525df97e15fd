// The stack a hosted DLL's RUZIRU2 runs on, sized as an i386 kernel thread's: a mapping of its
// own with guard pages below and above, so that a DLL that runs out of stack, or writes past
// its caller's arguments, faults at once instead of writing over the tool's own frames. Before
// each call the stack is filled with a pattern, and after it the deepest word no longer holding
// the pattern tells how much of the stack the call used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loader {

class CallStack {
  public:
    // A kernel thread's stack on i386 NT: three pages.
    static constexpr size_t kDefaultBytes = 12 * 1024;
    static constexpr size_t kMinBytes = 4 * 1024;
    static constexpr size_t kMaxBytes = 1024 * 1024;
    // Guards larger than a page, so that a frame of a few KiB cannot step over one.
    static constexpr size_t kGuardBytes = 64 * 1024;

    // bytes: a multiple of 4 KiB within [kMinBytes, kMaxBytes]; throws std::runtime_error when
    // there is no memory for it.
    explicit CallStack(size_t bytes);
    ~CallStack();
    CallStack(const CallStack&) = delete;
    CallStack& operator=(const CallStack&) = delete;

    uintptr_t bottom() const { return bottom_; }
    uintptr_t top() const { return top_; }
    size_t bytes() const { return top_ - bottom_; }
    bool InGuardBelow(uintptr_t address) const;
    bool InGuardAbove(uintptr_t address) const;
    // Whether [address, address + size) lies on the stack.
    bool Holds(uintptr_t address, size_t size) const;

    // Before a call: the pattern back wherever the last call wrote.
    void Paint();
    // After a call: the bytes from the top down to the deepest one the call changed.
    size_t Used();

  private:
    uintptr_t mapping_ = 0;
    size_t mapping_bytes_ = 0;
    uintptr_t bottom_ = 0;
    uintptr_t top_ = 0;
    uintptr_t dirty_from_ = 0;  // below this the pattern is known to be intact
};

}  // namespace loader
