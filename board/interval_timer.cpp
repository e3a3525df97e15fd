#include "board/interval_timer.h"

#include "board/board.h"

namespace board {

IntervalTimer::IntervalTimer(Board& board)
    : board_(board), now_ns_(board.clock()), fault_(board.options().timer_fault) {
    for (uint16_t port : {kCounterPort, kCommandPort, kSystemControlPort})
        board_.plug(port, *this);
    note_square_wave();
}

uint64_t IntervalTimer::ticks_in_split(uint64_t ns) {
    return (ns / kNsPerSecond) * kInputHz + (ns % kNsPerSecond) * kInputHz / kNsPerSecond;
}

uint16_t IntervalTimer::counter_in_general() const {
    if (fault_ != TimerFault::None) [[unlikely]]
        return faulty_counter();
    return counting_down();
}

uint64_t IntervalTimer::elapsed_ticks() const {
    if (!counting_) return 0;
    if (!gate()) return frozen_ticks_;
    return frozen_ticks_ + ticks_in(now_ns_ - start_ns_);
}

// ticks % period. The delays read the counter every few ticks: a step forward by less than a
// period from the last answer needs no 64-bit division (a step back wraps and fails the test).
uint32_t IntervalTimer::phase(uint64_t ticks, uint32_t period) const {
    if (period == phase_period_ && ticks - phase_ticks_ < period) {
        uint32_t next = phase_ + static_cast<uint32_t>(ticks - phase_ticks_);
        if (next >= period) next -= period;
        phase_ = next;
    } else {
        // After a reload the count starts again below one period.
        phase_period_ = period;
        phase_ = static_cast<uint32_t>(ticks < period ? ticks : ticks % period);
    }
    phase_ticks_ = ticks;
    return phase_;
}

// A frozen channel shows its loaded count for ever; a backwards one moves away from the count
// it starts from as fast as a working one falls, upward, wrapping at 16 bits.
uint16_t IntervalTimer::faulty_counter() const {
    if (fault_ == TimerFault::Frozen) return static_cast<uint16_t>(reload_);
    const uint32_t start = pit::is_square_wave(mode_) ? reload_ & ~1u : reload_;
    return static_cast<uint16_t>(2 * start - counting_down());
}

uint16_t IntervalTimer::counting_down() const {
    uint64_t t = elapsed_ticks();
    uint32_t r = reload_;
    // Square wave (modes 3 and 7), the delays' mode: the counter falls by 2 every clock and
    // reloads each half period.
    if (pit::is_square_wave(mode_)) {
        uint32_t even = r & ~1u;
        uint32_t half = even / 2;
        if (half == 0) return static_cast<uint16_t>(even);
        const uint32_t into = phase(t, half);
        const uint64_t since = now_ns_ - start_ns_;
        if (half == square_wave_half_) {
            if ((since >> 32) == 0) {
                // Just after a load (the general way's usual case) the half needs no division.
                const uint64_t halves = t < half ? 0 : t < 2 * uint64_t{half} ? 1 : t / half;
                place_half_periods(half, short_scaled_ticks(static_cast<uint32_t>(since)) - into,
                                   (halves & 1) != 0);
            } else {
                // Too long since the count began for the placed half periods to follow it: the
                // output would be read from a half period long gone.
                place_half_periods(0, 0, false);
            }
        }
        return static_cast<uint16_t>(even - 2 * into);
    }
    if (pit::is_rate_generator(mode_)) return static_cast<uint16_t>(r - phase(t, r));
    return static_cast<uint16_t>(r - t);  // one-shot modes count down and wrap
}

// The requests so far are floor(ticks / 18) = floor(ns x 1,193,182 / 18e9), which is
// floor(ns x 596,591 / 9e9): one product and one division by a constant while the product fits
// in 64 bits (8.5 hours of virtual time).
namespace {
constexpr uint64_t kRefreshNumerator = IntervalTimer::kInputHz / 2;
constexpr uint64_t kRefreshDenominator = IntervalTimer::kRefreshTicks * 1000000000 / 2;
// 9e9 is 2^9 x 17,578,125, so the requests are floor(floor(product / 2^9) / 17,578,125): a
// reading carries the product's low 9 bits and the remainder of the rest by 17,578,125, both
// in 32 bits, and the next one adds its step's product in two 32-bit parts (step x 596,591 / 2^9
// is step x 1,165 + step x 111 / 2^9), with no 64-bit arithmetic.
constexpr unsigned kRefreshShift = 9;
constexpr uint32_t kRefreshLowMask = (1u << kRefreshShift) - 1;
constexpr uint32_t kRefreshDivisor = kRefreshDenominator >> kRefreshShift;
static_assert(uint64_t{kRefreshDivisor} << kRefreshShift == kRefreshDenominator);
constexpr uint32_t kRefreshNumeratorHigh = kRefreshNumerator >> kRefreshShift;
constexpr uint32_t kRefreshNumeratorLow = kRefreshNumerator & kRefreshLowMask;
// A step below this (45 us; the delays read port 0x61 every 20 to 35 us) passes at most three
// requests: the carried remainder and the step's part stay below four divisors.
constexpr uint32_t kRefreshStepLimitNs = 45000;
constexpr uint64_t kRefreshLargestPart =
    (kRefreshStepLimitNs - 1) * uint64_t{kRefreshNumeratorHigh} +
    ((kRefreshLowMask + (kRefreshStepLimitNs - 1) * uint64_t{kRefreshNumeratorLow}) >>
     kRefreshShift);
static_assert(kRefreshDivisor - 1 + kRefreshLargestPart < 4 * uint64_t{kRefreshDivisor});
constexpr uint32_t kRefreshDivisors[4] = {0, kRefreshDivisor, 2 * kRefreshDivisor,
                                          3 * kRefreshDivisor};
}  // namespace

// Out of line: taken inline in port 0x61's read, it made the x64 TV mode set a tenth slower
// (alternated, three times), with as many instructions.
[[gnu::noinline]] bool IntervalTimer::refresh_level() const {
    const uint64_t ns = board_.now_ns();
    // A time before the last reading wraps the step far over the limit.
    const uint64_t since_last = ns - refresh_ns_;
    if (since_last < kRefreshStepLimitNs) [[likely]] {
        const auto step = static_cast<uint32_t>(since_last);
        const uint32_t low = refresh_low_bits_ + step * kRefreshNumeratorLow;
        const uint32_t remainder =
            refresh_remainder_ + step * kRefreshNumeratorHigh + (low >> kRefreshShift);
        // The requests passed in the step, counted without a branch: their number varies.
        const unsigned passed = unsigned{remainder >= kRefreshDivisors[1]} +
                                unsigned{remainder >= kRefreshDivisors[2]} +
                                unsigned{remainder >= kRefreshDivisors[3]};
        refresh_remainder_ = remainder - kRefreshDivisors[passed];
        refresh_low_bits_ = low & kRefreshLowMask;
        refresh_odd_ = refresh_odd_ != ((passed & 1) != 0);
        refresh_ns_ = ns;
        return refresh_odd_;
    }
    if (ns > UINT64_MAX / kRefreshNumerator) return refresh_toggle_at(ns);
    const uint64_t product = ns * kRefreshNumerator;
    const uint64_t quotient = product >> kRefreshShift;
    const uint64_t requests = quotient / kRefreshDivisor;
    refresh_ns_ = ns;
    refresh_remainder_ = static_cast<uint32_t>(quotient - requests * kRefreshDivisor);
    refresh_low_bits_ = static_cast<uint32_t>(product) & kRefreshLowMask;
    refresh_odd_ = requests % 2 != 0;
    return refresh_odd_;
}

bool IntervalTimer::refresh_toggle() const {
    return refresh_level();
}

bool IntervalTimer::refresh_toggle_at(uint64_t ns) {
    if (ns <= UINT64_MAX / kRefreshNumerator)
        return (ns * kRefreshNumerator / kRefreshDenominator) % 2 != 0;
    return (ticks_in(ns) / kRefreshTicks) % 2 != 0;
}

// Inline in port 0x61's read and the status byte.
[[gnu::always_inline]] inline bool IntervalTimer::output_level() const {
    // In the rate and square-wave modes a low gate sets the output high at once (8254 data
    // sheet), as QEMU and Bochs have it.
    if (!gate() && pit::is_periodic(mode_)) return true;
    // High through the first half of each period: with the half periods placed, the one the
    // counter is in now tells.
    if (quick_half_ != 0) {
        counter();
        if (quick_half_ != 0) return !quick_second_half_;
    }
    if (!pit::is_square_wave(mode_)) return true;
    uint64_t t = elapsed_ticks();
    uint32_t even = reload_ & ~1u;
    if (even == 0) return true;
    const uint64_t in_period = t < even ? t : t % even;  // the delays read it just after a load
    return in_period < even / 2;
}

bool IntervalTimer::output() const {
    return output_level();
}

void IntervalTimer::start_counting() {
    counting_ = true;
    frozen_ticks_ = 0;
    start_ns_ = board_.now_ns();
    note_square_wave();
}

// Called wherever the count starts, restarts or stops: a square wave that runs now starts at
// the top of its first half period.
void IntervalTimer::note_square_wave() {
    const bool running =
        fault_ == TimerFault::None && pit::is_square_wave(mode_) && counting_ && gate();
    square_wave_half_ = running ? (reload_ & ~1u) / 2 : 0;
    place_half_periods(square_wave_half_, 0, false);
}

// A command other than the latch: the byte order of the counter and the mode.
void IntervalTimer::set_mode(uint8_t value) {
    access_ = static_cast<pit::Access>(pit::access_field(value));
    mode_ = pit::mode_field(value);
    bcd_ = (value & 1) != 0;
    counting_ = false;  // waits for the new count
    write_high_next_ = false;
    read_high_next_ = false;
    latched_ = false;
    status_latched_ = false;
    latched_word_next_ = false;
    note_square_wave();
}

// The read-back command latches the count, the status or both of each channel it selects, as
// the counter latch command does: an element already latched and not yet read keeps its value.
void IntervalTimer::read_back(uint8_t command) {
    if ((command & pit::kReadBackChannel2) == 0) return;
    if ((command & pit::kReadBackKeepCount) == 0) latch();
    if ((command & pit::kReadBackKeepStatus) == 0 && !status_latched_) {
        const auto control = static_cast<uint8_t>(access_ << pit::kAccessShift |
                                                  mode_ << pit::kModeShift | (bcd_ ? 1 : 0));
        // The count is loaded at once on the board: only a control word with no count after
        // it leaves the null count flag set.
        status_ = static_cast<uint8_t>((output() ? pit::kStatusOutput : 0) |
                                       (counting_ ? 0 : pit::kStatusNullCount) |
                                       (control & pit::kStatusControlBits));
        status_latched_ = true;
    }
    note_latches();
}

void IntervalTimer::write_counter(uint8_t value) {
    uint32_t count;
    if (access_ == pit::kAccessLowByte) {
        count = value;
    } else if (access_ == pit::kAccessHighByte) {
        count = uint32_t{value} << 8;
    } else if (!write_high_next_) {
        pending_low_ = value;
        write_high_next_ = true;
        return;
    } else {
        count = pending_low_ | (uint32_t{value} << 8);
        write_high_next_ = false;
    }
    reload_ = count == 0 ? 0x10000 : count;
    start_counting();
}

// The low byte only or the high byte only: each read ends a latch.
uint8_t IntervalTimer::read_single_byte(uint16_t value) {
    latched_ = false;
    note_latches();
    return static_cast<uint8_t>(access_ == pit::kAccessLowByte ? value : value >> 8);
}

uint8_t IntervalTimer::read_system_control() const {
    return static_cast<uint8_t>((control_port_ & pit::kSystemControlBits) |
                                (refresh_level() ? pit::kRefreshBit : 0) |
                                (output_level() ? pit::kOutput2Bit : 0));
}

void IntervalTimer::write_system_control(uint8_t value) {
    bool was_on = gate();
    if (was_on && !(value & pit::kGate2Bit)) frozen_ticks_ = elapsed_ticks();
    control_port_ = value & pit::kSystemControlBits;
    // A rising gate restarts the count in the periodic modes; a gate left as it was changes
    // nothing in the count.
    if (!was_on && gate()) {
        if (pit::is_periodic(mode_)) frozen_ticks_ = 0;
        start_ns_ = board_.now_ns();
    }
    if (was_on != gate()) note_square_wave();
}

uint32_t IntervalTimer::in(uint16_t port, unsigned /*bits*/) {
    if (port == kCounterPort) return read_counter();
    if (port == kSystemControlPort) return read_system_control();
    return 0xFF;
}

void IntervalTimer::out(uint16_t port, unsigned /*bits*/, uint32_t value) {
    uint8_t byte = static_cast<uint8_t>(value);
    if (port == kCommandPort)
        write_command(byte);
    else if (port == kCounterPort)
        write_counter(byte);
    else if (port == kSystemControlPort)
        write_system_control(byte);
}

}  // namespace board
