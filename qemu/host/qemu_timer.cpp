/*
 * Computes what the counter would show at a given nanosecond from the moment of its last load,
 * with no ticking state. Control words and count bytes set that moment and the reload, and read
 * passes count_at to the readout that control_word latches or restarts.
 */
#include "qemu_timer.h"

namespace ruziru_qemu {

namespace {

constexpr uint8_t kChannelBits = 0xC0, kChannel2 = 0x80;
constexpr uint8_t kAccessBits = 0x30, kLowThenHigh = 0x30;
constexpr uint8_t kModeBits = 0x0E, kMode3 = 0x06, kMode3Alias = 0x0E;
constexpr uint64_t kQemuTimerHz = 1'193'182;

}  // namespace

std::optional<uint16_t> QemuChannel2::count_at(uint64_t ns) const {
    if (!loaded_at_ || ns < *loaded_at_) return std::nullopt;
    const uint64_t clocks = (ns - *loaded_at_) * kQemuTimerHz / 1'000'000'000;
    // A load leaves reload_ nonzero, so the modulo is defined. With 0x10000, zero clocks give
    // 65536, which the cast turns into 0, and one clock gives 0xFFFE.
    return static_cast<uint16_t>(reload_ - (2 * clocks) % reload_);
}

void QemuChannel2::control_word(uint8_t word, uint64_t ns) {
    if ((word & kChannelBits) != kChannel2) return;
    if ((word & kAccessBits) == 0) {
        readout_.latch(count_at(ns));
        return;
    }
    // QEMU's counter runs on from its last load until the new count's last byte.
    const uint8_t mode = word & kModeBits;
    modelled_ = (word & kAccessBits) == kLowThenHigh && (mode == kMode3 || mode == kMode3Alias);
    // Another mode or byte order makes the count unknown, and count_byte then ignores its bytes.
    if (!modelled_) loaded_at_.reset();
    low_byte_.reset();
    readout_.restart();
}

void QemuChannel2::count_byte(uint8_t byte, uint64_t ns) {
    if (!modelled_) return;
    if (!low_byte_) {
        low_byte_ = byte;
        return;
    }
    reload_ = static_cast<uint32_t>(*low_byte_ | byte << 8);
    if (reload_ == 0) reload_ = 0x10000;
    low_byte_.reset();
    loaded_at_ = ns;
}

std::optional<uint8_t> QemuChannel2::read(uint64_t ns) {
    return readout_.read([&] { return count_at(ns); });
}

}  // namespace ruziru_qemu
