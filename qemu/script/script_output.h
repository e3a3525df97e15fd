// Where the call script reports: text for the JSON lines, and the moment each call begins, so
// that whoever logs the port accesses can file them under that call. Plain function pointers:
// the same script runs freestanding in the kernel and on the host beside the virtual board.
#pragma once

#include <cstdint>

namespace ruziru_qemu {

struct ScriptOutput {
    void* self;
    void (*write)(void* self, const char* text, uint32_t length);
    void (*call_begins)(void* self, uint32_t step);
};

// Builds a line in pieces and hands it on in chunks of its buffer, so that a long record
// needs no large buffer.
class LineWriter {
  public:
    explicit LineWriter(const ScriptOutput& output) : output_(output) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    LineWriter& text(const char* text);
    LineWriter& number(uint32_t value);
    LineWriter& signed_number(int32_t value);
    LineWriter& hex(uint32_t value);  // lower case, no prefix, no leading zeros
    LineWriter& hex64(uint64_t value);
    // "name": with the comma that separates it from an earlier member.
    LineWriter& key(const char* name, bool first = false);
    void end_line();

  private:
    void put(char c);
    void flush();

    const ScriptOutput& output_;
    char buffer_[256];
    uint32_t used_ = 0;
};

}  // namespace ruziru_qemu
