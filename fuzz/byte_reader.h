// The fuzzer's bytes read front to back as the fields of an input. Past the end every field
// reads as zero, so that any input, however short, describes a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }

    uint8_t u8() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t u16() {
        uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | uint32_t{u16()} << 16;
    }
    bool bit() { return (u8() & 1) != 0; }

    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> out(count);
        for (uint8_t& byte : out)
            byte = u8();
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace fuzz
