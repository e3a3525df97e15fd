// How a channel of an 8254 programmed for low then high byte gives its count at the data port,
// as both emulators read it: a latch command keeps the count of that moment until both its
// bytes are read (a second latch before then is ignored); otherwise each read takes a byte of
// the live count, low then high. A control word starts again at the low byte.
#pragma once

#include <cstdint>
#include <optional>

namespace ruziru_qemu {

class CountReadout {
  public:
    // The latch command, with the count of that moment.
    void latch(std::optional<uint16_t> count) {
        if (latched_) return;
        latch_ = count;
        latched_ = true;
        high_byte_next_ = false;
    }

    // A control word that programs the channel: no latch, the low byte next.
    void restart() {
        latched_ = false;
        high_byte_next_ = false;
    }

    // The byte a read gives; live_count() is the count at the read, asked only when no latch
    // holds one. Unknown when the count is.
    template <typename LiveCount>
    std::optional<uint8_t> read(const LiveCount& live_count) {
        const bool high = high_byte_next_;
        high_byte_next_ = !high_byte_next_;
        std::optional<uint16_t> count;
        if (latched_) {
            count = latch_;
            if (high) latched_ = false;
        } else {
            count = live_count();
        }
        if (!count) return std::nullopt;
        return static_cast<uint8_t>(high ? *count >> 8 : *count & 0xFF);
    }

  private:
    bool latched_ = false;
    std::optional<uint16_t> latch_;
    bool high_byte_next_ = false;
};

}  // namespace ruziru_qemu
