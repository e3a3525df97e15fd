#include "bochs_timer.h"

namespace ruziru_qemu {

namespace {

constexpr uint8_t kChannelBits = 0xC0, kChannel2 = 0x80;
constexpr uint8_t kAccessBits = 0x30, kLowThenHigh = 0x30;
constexpr uint8_t kModeBits = 0x0E;
constexpr uint8_t kMode3 = 0x06, kMode3Alias = 0x0E;  // mode 3 and its other encoding
constexpr uint8_t kBcd = 0x01;

// The clocks of the high and the low half of the square wave. Bochs decides a half's length
// from the output before it changes it at the reload, so with an odd reload each half runs
// down to 0: (R + 1) / 2 clocks both, where the 8254 data sheet gives the low half one less.
struct Halves {
    uint64_t high, low;
};

Halves HalvesOf(uint32_t reload) {
    const uint64_t half = (reload & ~1u) / 2 + (reload & 1);
    return {half, half};
}

}  // namespace

void BochsChannel2::advance(uint64_t clock) {
    if (state_ == State::Loading && clock > since_) {
        state_ = State::Counting;
        since_ += 1;
    }
}

bool BochsChannel2::counting_at(uint64_t clock) const {
    return state_ == State::Counting || (state_ == State::Loading && clock > since_);
}

uint64_t BochsChannel2::clocks_since_load(uint64_t clock) const {
    return clock - (state_ == State::Loading ? since_ + 1 : since_);
}

std::optional<uint16_t> BochsChannel2::count_at(uint64_t clock) const {
    if (state_ == State::Unknown) return std::nullopt;
    if (!counting_at(clock)) return held_;
    const Halves halves = HalvesOf(reload_);
    const uint64_t phase = clocks_since_load(clock) % (halves.high + halves.low);
    const uint64_t into = phase < halves.high ? phase : phase - halves.high;
    return static_cast<uint16_t>((reload_ & ~1u) - 2 * into);
}

void BochsChannel2::control_word(uint8_t word, uint64_t clock) {
    if ((word & kChannelBits) != kChannel2) return;
    advance(clock);
    if ((word & kAccessBits) == 0) {
        // The latch command: a count already latched and not yet read stays.
        readout_.latch(count_at(clock));
        return;
    }
    const uint8_t mode = word & kModeBits;
    const bool modelled = (word & kAccessBits) == kLowThenHigh &&
                          (mode == kMode3 || mode == kMode3Alias) && (word & kBcd) == 0;
    held_ = count_at(clock);
    state_ = modelled ? State::Held : State::Unknown;
    written_ = false;
    low_byte_.reset();
    readout_.restart();
}

void BochsChannel2::count_byte(uint8_t byte, uint64_t clock) {
    advance(clock);
    if (state_ == State::Unknown) return;
    if (written_) {
        // A second count without a control word: Bochs counts on from it, which the
        // library never asks for.
        state_ = State::Unknown;
        return;
    }
    if (!low_byte_) {
        low_byte_ = byte;
        return;
    }
    reload_ = static_cast<uint32_t>(*low_byte_ | byte << 8);
    low_byte_.reset();
    written_ = true;
    // The counter holds the value as written until it loads; a reload of 0 (65536) is
    // not modelled.
    held_ = static_cast<uint16_t>(reload_);
    if (reload_ == 0) {
        state_ = State::Unknown;
        return;
    }
    state_ = gate_ ? State::Loading : State::Held;
    since_ = clock;
}

void BochsChannel2::gate(bool high, uint64_t clock) {
    advance(clock);
    if (high == gate_) return;
    gate_ = high;
    if (state_ == State::Unknown) return;
    if (!high) {
        held_ = count_at(clock);
        state_ = State::Held;
    } else if (written_) {
        state_ = State::Loading;
        since_ = clock;
    }
}

std::optional<uint8_t> BochsChannel2::read(uint64_t clock) {
    advance(clock);
    return readout_.read([&] { return count_at(clock); });
}

std::optional<bool> BochsChannel2::output(uint64_t clock) const {
    if (state_ == State::Unknown) return std::nullopt;
    // Standing, the output is high: a control word and the gate going low set it so.
    if (!counting_at(clock)) return true;
    const Halves halves = HalvesOf(reload_);
    return clocks_since_load(clock) % (halves.high + halves.low) < halves.high;
}

}  // namespace ruziru_qemu
